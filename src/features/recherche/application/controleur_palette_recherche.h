#pragma once

#include "features/recherche/domain/resultat_recherche.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class Clock;
class PeriodicTimer;
class RechercheRepository;

// The search palette's state: the field's text, the query it settles into 250 ms after the last
// change, the answer for that query and the selected row. One instance for the application; each
// opening of the palette starts from a clean state (ouvrir) and closing it drops what is pending.
class ControleurPaletteRecherche : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(QString texte READ texte WRITE _onChange NOTIFY texteChanged)
    Q_PROPERTY(QString requete READ requete NOTIFY etatChanged)
    Q_PROPERTY(Etat etat READ etat NOTIFY etatChanged)
    Q_PROPERTY(QVariantList resultats READ resultatsQml NOTIFY etatChanged)
    Q_PROPERTY(int selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QString message READ message NOTIFY etatChanged)

public:
    enum class Etat {
        Indice, // query shorter than 2 characters
        Chargement, // searching, no answer yet
        Erreur,
        Vide, // answered with no result
        Resultats,
    };
    Q_ENUM(Etat)

    static constexpr std::chrono::milliseconds delai { 250 };

    ControleurPaletteRecherche(RechercheRepository &repository, Clock &clock, QObject *parent = nullptr);
    ~ControleurPaletteRecherche() override;

    QString texte() const { return m_texte; }
    QString requete() const { return m_requete; }
    Etat etat() const { return m_etat; }
    const QList<ResultatRecherche> &resultats() const { return m_resultats; }
    int selection() const { return m_selection; }
    // The text of the message row for the hint, error and empty states; empty otherwise.
    QString message() const;

    // A new opening: empty text and query, nothing pending.
    Q_INVOKABLE void ouvrir();
    // The palette closed: the pending timer and any answer still to come are dropped.
    Q_INVOKABLE void fermer();
    // A key pressed in the field (Qt::Key). Up and Down move the selection round the results, Enter
    // and Return open the selected one. True when the key was used; only while there are results.
    Q_INVOKABLE bool gererTouche(int touche);
    // Opens the row (a tap): emits ouvrirChemin with its route.
    Q_INVOKABLE void ouvrirLigne(int index);

signals:
    void texteChanged();
    void etatChanged();
    void selectionChanged();
    // A result was chosen: the palette closes, then the router goes to the route.
    void ouvrirChemin(const QString &chemin);

private:
    void _onChange(const QString &texte);
    void _appliquerRequete();
    void _definir(Etat etat, QList<ResultatRecherche> resultats = {});
    void _selectionner(int index);
    QVariantList resultatsQml() const;

    RechercheRepository &m_repository;
    Clock &m_clock;
    QString m_texte;
    QString m_requete;
    Etat m_etat = Etat::Indice;
    QList<ResultatRecherche> m_resultats;
    int m_selection = 0;
    std::unique_ptr<PeriodicTimer> m_minuteur;
    // Bumped by every new query and by closing: an answer for an older one is dropped.
    quint64 m_generation = 0;
};
