#pragma once

#include "features/recherche/domain/recu_verifie.h"
#include "features/recherche/domain/resultat_recherche.h"
#include "shared/components/ton.h"

#include <QTimeZone>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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
    // A receipt's code or provisional marker was typed: the verdict, its tone and the receipt's details.
    Q_PROPERTY(QString verdict READ verdict NOTIFY etatChanged)
    // Ton.Succes authentic or on the server, Ton.Alerte cancelled or not yet there, Ton.Danger unknown.
    Q_PROPERTY(int tonVerdict READ tonVerdict NOTIFY etatChanged)
    Q_PROPERTY(QStringList detailsVerdict READ detailsVerdict NOTIFY etatChanged)

public:
    enum class Etat {
        Indice, // query shorter than 2 characters
        Chargement, // searching, no answer yet
        Erreur,
        Vide, // answered with no result
        Resultats,
        Verification, // a receipt code was checked: see verdict
    };
    Q_ENUM(Etat)

    static constexpr std::chrono::milliseconds delai { 250 };

    using Devise = std::function<QString()>;

    ControleurPaletteRecherche(RechercheRepository &repository, Clock &clock, Devise devise = {},
        QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);
    ~ControleurPaletteRecherche() override;

    QString texte() const { return m_texte; }
    QString requete() const { return m_requete; }
    Etat etat() const { return m_etat; }
    const QList<ResultatRecherche> &resultats() const { return m_resultats; }
    int selection() const { return m_selection; }
    // The text of the message row for the hint, error and empty states; empty otherwise.
    QString message() const;
    QString verdict() const { return m_etat == Etat::Verification ? m_verdict : QString(); }
    int tonVerdict() const { return m_ton; }
    QStringList detailsVerdict() const { return m_etat == Etat::Verification ? m_details : QStringList(); }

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
    void _verifier(const QString &code, bool provisoire, quint64 generation);
    void _verdict(const std::optional<RecuVerifie> &recu, bool provisoire);
    void _definir(Etat etat, QList<ResultatRecherche> resultats = {});
    void _selectionner(int index);
    QVariantList resultatsQml() const;

    RechercheRepository &m_repository;
    Clock &m_clock;
    Devise m_devise;
    QTimeZone m_zone;
    QString m_verdict;
    TonNs::Ton m_ton = TonNs::Danger;
    QStringList m_details;
    QString m_texte;
    QString m_requete;
    Etat m_etat = Etat::Indice;
    QList<ResultatRecherche> m_resultats;
    int m_selection = 0;
    std::unique_ptr<PeriodicTimer> m_minuteur;
    // Bumped by every new query and by closing: an answer for an older one is dropped.
    quint64 m_generation = 0;
};
