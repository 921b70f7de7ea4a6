#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ClassesRepository;

// The classes and fee scale operations of the "Tarifs" screens, each started for QML with a
// callback: rappel(null, value) after a success, rappel(error) after a failure (velaro::lancerPourQml).
class ControleurClasses : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")

public:
    explicit ControleurClasses(ClassesRepository &repository, QObject *parent = nullptr);

    ClassesRepository &depot() const { return m_repository; }

    // The capacity typed in the creation dialog: a whole number of at least 1, else none (no limit).
    static std::optional<qint64> capaciteCreation(const QString &texte);
    // "Barème appliqué à 3 classe(s)." when every target took it; otherwise how many did.
    Q_INVOKABLE static QString messageDuplication(int appliquees, int demandees);

    // value: list of Classe.
    Q_INVOKABLE void lister(const QJSValue &rappel);
    // nom trimmed; capaciteTexte read by capaciteCreation; value: the new Classe.
    Q_INVOKABLE void creer(const QString &nom, const QString &capaciteTexte, const QJSValue &rappel);
    // Online only; value: null.
    Q_INVOKABLE void supprimer(const QString &id, const QJSValue &rappel);
    // value: { classe: Classe, classes: list of Classe, echeances: list of Echeance }.
    Q_INVOKABLE void chargerDetail(const QString &id, const QJSValue &rappel);
    // cibles: [{ id, nom }] in the order ticked; value: { message, toutes (bool),
    // resultats: [{ id, nom, applique, message }] }.
    Q_INVOKABLE void dupliquerVersPlusieurs(
        const QVariantList &cibles, const QString &sourceId, const QJSValue &rappel);

private:
    ClassesRepository &m_repository;
};
