#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The state of one "Nouvelle ligne de frais" dialog: what is typed, its checks, and the line
// that a first "Créer" made. Once the line exists, a new attempt only adds its instalment to
// that line (ControleurFrais::creerLigne), so that a refused instalment never leads to a
// second line.
class FormulaireLigne : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString libelle READ libelle WRITE setLibelle NOTIFY saisieChanged)
    // Scope "Classes ciblées" (else "Tout l'établissement").
    Q_PROPERTY(bool classesCiblees READ classesCiblees WRITE setClassesCiblees NOTIFY saisieChanged)
    // The ticked classes, in the order they were ticked.
    Q_PROPERTY(QStringList classesCochees READ classesCochees NOTIFY saisieChanged)
    Q_PROPERTY(QString montant READ montant WRITE setMontant NOTIFY saisieChanged)
    // ISO "yyyy-MM-dd".
    Q_PROPERTY(QString dateLimite READ dateLimite WRITE setDateLimite NOTIFY saisieChanged)
    Q_PROPERTY(bool obligatoire READ obligatoire WRITE setObligatoire NOTIFY saisieChanged)
    Q_PROPERTY(QString ordre READ ordre WRITE setOrdre NOTIFY saisieChanged)

    // The checks' messages, shown once the user tried to validate ("" when accepted).
    Q_PROPERTY(QString erreurLibelle READ erreurLibelle NOTIFY saisieChanged)
    Q_PROPERTY(QString erreurClasses READ erreurClasses NOTIFY saisieChanged)

    // The line made by an earlier attempt ("" until then).
    Q_PROPERTY(QString ligneCreeeId READ ligneCreeeId NOTIFY ligneCreeeChanged)
    Q_PROPERTY(QString ligneCreeeLibelle READ ligneCreeeLibelle NOTIFY ligneCreeeChanged)
    // "Créer", or "Ajouter l’échéance" once the line exists.
    Q_PROPERTY(QString libelleBouton READ libelleBouton NOTIFY ligneCreeeChanged)
    Q_PROPERTY(bool occupe READ occupe NOTIFY occupeChanged)

public:
    explicit FormulaireLigne(QObject *parent = nullptr);

    QString libelle() const { return m_libelle; }
    void setLibelle(const QString &v);
    bool classesCiblees() const { return m_classesCiblees; }
    void setClassesCiblees(bool v);
    QStringList classesCochees() const { return m_classesCochees; }
    QString montant() const { return m_montant; }
    void setMontant(const QString &v);
    QString dateLimite() const { return m_dateLimite; }
    void setDateLimite(const QString &v);
    bool obligatoire() const { return m_obligatoire; }
    void setObligatoire(bool v);
    QString ordre() const { return m_ordre; }
    void setOrdre(const QString &v);

    QString erreurLibelle() const;
    QString erreurClasses() const;

    QString ligneCreeeId() const { return m_ligneCreeeId; }
    QString ligneCreeeLibelle() const { return m_ligneCreeeLibelle; }
    QString libelleBouton() const;
    bool occupe() const { return m_occupe; }

    Q_INVOKABLE void cocher(const QString &classeId, bool coche);
    Q_INVOKABLE bool estCochee(const QString &classeId) const { return m_classesCochees.contains(classeId); }
    // Shows the checks' messages and tells whether the form may be sent: a label, and a class
    // when the scope is "Classes ciblées". A form whose line exists only needs its instalment.
    Q_INVOKABLE bool valider();

    // The values sent.
    QString libelleNettoye() const { return m_libelle.trimmed(); }
    // The uniform instalment's amount; nothing (no instalment) when empty, unreadable or below 1.
    std::optional<qint64> montantUniforme() const;
    // The typed order, else 10.
    qint64 ordreValeur() const;

    void setLigneCreee(const QString &id, const QString &libelle);
    void setOccupe(bool occupe);

signals:
    void saisieChanged();
    void ligneCreeeChanged();
    void occupeChanged();

private:
    QString m_libelle;
    bool m_classesCiblees = false;
    QStringList m_classesCochees;
    QString m_montant;
    QString m_dateLimite;
    bool m_obligatoire = true;
    QString m_ordre = QStringLiteral("10");
    bool m_verifie = false;
    QString m_ligneCreeeId;
    QString m_ligneCreeeLibelle;
    bool m_occupe = false;
};
