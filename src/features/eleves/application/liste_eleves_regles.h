#pragma once

#include "features/classes/domain/classe.h"
#include "features/eleves/domain/eleve_list.h"
#include "features/eleves/domain/eleves_query.h"
#include "shared/components/ton.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the students screen (hub cards, list rows, pager, titles, printing), as pure
// functions that the screen's controller hands to QML.
namespace liste_eleves {

// The payment badge of a row.
struct Badge {
    QString libelle;
    TonNs::Ton ton = TonNs::Neutre;
    QString icone; // Material Icons ligature
    bool operator==(const Badge &) const = default;
};
Badge badge(const EleveListItem &item, const QString &devise);

// What the signed-in role may do on the screen.
struct Droits {
    bool voitFinance = false;
    bool peutEcrire = false;
    bool peutGererEffectifs = false;
};

// One item of a row's actions menu: its label and its value ("voir", "modifier", "encaisser",
// "sortir", "supprimer"); `danger` draws it in the error colour.
struct ActionLigne {
    QString libelle;
    QString valeur;
    bool danger = false;
};
// The menu's items in order: taking out only in the "actifs" directory, collecting only for an
// enrolled student.
QList<ActionLigne> actionsLigne(const EleveListItem &item, const Droits &droits, const QString &repertoire);

struct Pagination {
    int premier = 0;
    int dernier = 0;
    int total = 0;
    bool precedent = false;
    bool suivant = false;
    QString texte; // "21–40 sur 45"
};
Pagination pagination(const EleveListResult &resultat);

// The page to show when `page` came back empty although `total` students match: the last one
// that has rows (1 when none does); `page` itself when it has rows.
int pageAvecLignes(int page, int total, int pageSize);

// The class of the query among the loaded ones.
std::optional<Classe> classeChoisie(const ElevesQuery &query, const QList<Classe> &classes);

struct Titres {
    QString titre;
    QString sousTitre;
};
// The list view's header.
Titres entete(const ElevesQuery &query, const std::optional<Classe> &classe);

// The list's empty state; `inscrire` when it offers "Inscrire un élève".
struct Vide {
    QString titre;
    QString message;
    bool inscrire = false;
};
Vide vide(const ElevesQuery &query, bool peutInscrire);

// The search field's hint in the list view.
QString indiceRecherche(const ElevesQuery &query);

// The printed list: title, filter line (none when empty), file name, and what listerTous reads.
// Only the class view names its class: a search runs across the establishment.
struct Impression {
    QString titre;
    std::optional<QString> sousTitre;
    QString nomFichier;
    std::optional<QString> classeId;
    QString repertoire;
    std::optional<QString> recherche;
};
Impression impression(const ElevesQuery &query, const std::optional<Classe> &classe);

// Lower case, every run of characters other than a–z and 0–9 turned into one "-".
QString slug(const QString &texte);

// The lines of a hub card.
struct Carte {
    QString places; // "31 / 30 places" or "12 élève(s)"
    bool aJour = true; // "Paiements à jour"
    QString retards; // "2 en retard · à recouvrer 45 000 F CFA" when not up to date
};
Carte carteClasse(const Classe &classe, const QString &devise);

} // namespace liste_eleves
