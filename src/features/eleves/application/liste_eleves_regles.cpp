/*
 * Turns the domain objects of the students screen into ready-to-show values: labels, menus, page
 * numbers, titles and print settings. Every function works from its arguments alone and keeps no
 * state, so calls can come in any order. classeChoisie() supplies the optional class that entete()
 * and impression() take, and both have a fallback for when it is absent.
 */
#include "features/eleves/application/liste_eleves_regles.h"

#include "common/money_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace liste_eleves {

// The order of the tests matters: an unpaid registration fee hides any balance or overpayment.
// Amounts below 1 count as zero, so a remainder of 0.4 with nothing overpaid still gives "À jour".
Badge badge(const EleveListItem &item, const QString &devise)
{
    if (!item.fraisInscriptionPayes())
        return { u"Inscription due"_s, TonNs::Alerte, u"schedule"_s };
    if (item.resteAPayer() < 1 && item.tropPercu() < 1)
        return { u"À jour"_s, TonNs::Succes, u"verified"_s };
    if (item.resteAPayer() < 1)
        return { u"Trop-perçu"_s, TonNs::Alerte, u"info_outline"_s };
    return { u"Reste "_s + money_format::formatMontant(item.resteAPayer(), devise), TonNs::Danger,
        u"payments"_s };
}

// Viewing is open to every role, so the menu is never empty. Deleting is offered in any directory,
// while taking out also needs the active one.
QList<ActionLigne> actionsLigne(const EleveListItem &item, const Droits &droits, const QString &repertoire)
{
    QList<ActionLigne> actions { { u"Voir la fiche"_s, u"voir"_s } };
    if (droits.peutEcrire)
        actions.append({ u"Modifier"_s, u"modifier"_s });
    if (droits.voitFinance && item.aInscription())
        actions.append({ u"Nouveau paiement"_s, u"encaisser"_s });
    if (droits.peutGererEffectifs && repertoire == ElevesQuery::repertoireActifs)
        actions.append({ u"Sortir de l’année"_s, u"sortir"_s });
    if (droits.peutGererEffectifs)
        actions.append({ u"Supprimer"_s, u"supprimer"_s, true });
    return actions;
}

// Pages count from 1. With 45 students, 20 per page and page 3 holding 5 rows, premier is 2 × 20 +
// 1 = 41 and dernier is 45; 60 < 45 is false, so there is no next page. The floor of 1 on the page
// size keeps the numbers sensible if the result carries 0.
Pagination pagination(const EleveListResult &r)
{
    Pagination p;
    const int taille = std::max(1, r.pageSize());
    p.total = r.total();
    p.premier = (r.page() - 1) * taille + 1;
    // The upper bound is at least premier because std::clamp requires its low bound not to exceed
    // its high one.
    p.dernier = std::clamp<int>(
        (r.page() - 1) * taille + int(r.items().size()), p.premier, std::max(p.premier, p.total));
    p.precedent = r.page() >= 2;
    // Multiplied in 64 bits so that a large page number cannot overflow.
    p.suivant = qint64(r.page()) * taille < p.total;
    p.texte = QString::number(p.premier) + u"–"_s + QString::number(p.dernier) + u" sur "_s
        + QString::number(p.total);
    return p;
}

int pageAvecLignes(int page, int total, int pageSize)
{
    const int taille = std::max(1, pageSize);
    // Division rounded up: 45 students by 20 gives 64 / 20 = 3, so page 5 becomes 3. A total of 0
    // gives 0, raised to 1.
    const int derniere = std::max(1, (total + taille - 1) / taille);
    return std::clamp(page, 1, derniere);
}

// Also returns none when the query names a class that is not in the list.
std::optional<Classe> classeChoisie(const ElevesQuery &query, const QList<Classe> &classes)
{
    if (!query.classeId())
        return std::nullopt;
    for (const Classe &c : classes)
        if (c.id() == *query.classeId())
            return c;
    return std::nullopt;
}

// The former students' directory is tested first, so its title wins even during a search.
Titres entete(const ElevesQuery &query, const std::optional<Classe> &classe)
{
    if (query.repertoire() == ElevesQuery::repertoireAnciens)
        return { u"Anciens élèves"_s, u"Élèves sans inscription active sur l’année en cours"_s };
    if (query.vue() == ElevesVue::recherche)
        return { u"Recherche"_s, u"Résultats pour «\u202F"_s + query.recherche().trimmed() + u"\u202F»"_s };
    if (classe)
        return { classe->nom(), classe->labelPlaces() };
    return { u"Classe"_s, u"Élèves de la classe"_s };
}

Vide vide(const ElevesQuery &query, bool peutInscrire)
{
    if (query.repertoire() == ElevesQuery::repertoireAnciens)
        return { u"Aucun ancien élève"_s,
            u"Les élèves sortis de l’année ou non réinscrits apparaîtront ici."_s, false };
    if (query.vue() == ElevesVue::recherche)
        return { u"Aucun élève trouvé"_s,
            u"Aucun élève ne correspond à «\u202F"_s + query.recherche().trimmed() + u"\u202F»."_s, peutInscrire };
    return { u"Aucun élève trouvé"_s, u"Inscrivez le premier élève de cette classe."_s, peutInscrire };
}

QString indiceRecherche(const ElevesQuery &query)
{
    return query.vue() == ElevesVue::classe ? u"Filtrer dans cette classe…"_s
                                            : u"Rechercher un nom ou un matricule…"_s;
}

// tiret remembers that the last character written was a dash, so a run yields only one: "CM1 / A"
// gives "cm1-a". Dashes at either end are kept.
QString slug(const QString &texte)
{
    QString s;
    bool tiret = false;
    for (const QChar c : texte.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            s.append(c);
            tiret = false;
        } else if (!tiret) {
            s.append(u'-');
            tiret = true;
        }
    }
    return s;
}

Impression impression(const ElevesQuery &query, const std::optional<Classe> &classe)
{
    Impression i;
    const bool anciens = query.repertoire() == ElevesQuery::repertoireAnciens;
    const bool vueClasse = query.vue() == ElevesVue::classe;
    const QString recherche = query.recherche().trimmed();
    i.titre = anciens ? u"Liste des anciens élèves"_s : u"Liste des élèves"_s;
    QStringList parties;
    if (anciens)
        parties << u"Répertoire\u202F: Anciens"_s;
    if (!recherche.isEmpty())
        parties << u"Filtre\u202F: «\u202F"_s + recherche + u"\u202F»"_s;
    if (vueClasse && classe)
        parties << u"Classe\u202F: "_s + classe->nom();
    if (!parties.isEmpty())
        i.sousTitre = parties.join(u" · "_s);
    // Without a known class the directory names the file; class "CM1 A" in the class view gives
    // "liste-eleves-cm1-a.pdf".
    i.nomFichier
        = u"liste-eleves-"_s + slug(vueClasse && classe ? classe->nom() : query.repertoire()) + u".pdf"_s;
    // Taken from the query, not from classe, so the printed list stays limited to the class even
    // when its details were not found.
    if (vueClasse)
        i.classeId = query.classeId();
    i.repertoire = query.repertoire();
    if (!recherche.isEmpty())
        i.recherche = recherche;
    return i;
}

// The capacity is dereferenced only for a class that is not unlimited, and must be set there. The
// amount is added only when at least 1 is owed, and retards stays empty when nobody is late.
Carte carteClasse(const Classe &classe, const QString &devise)
{
    Carte c;
    c.places = classe.illimitee() ? QString(QString::number(classe.effectif()) + u" élève(s)"_s)
                                  : QString(QString::number(classe.effectif()) + u" / "_s
                                      + QString::number(*classe.capacite()) + u" places"_s);
    c.aJour = classe.nbElevesEnRetard() < 1;
    if (!c.aJour) {
        c.retards = QString::number(classe.nbElevesEnRetard()) + u" en retard"_s;
        if (classe.resteARecouvrer() >= 1)
            // Everything the class still owes, not only what is overdue.
            c.retards += u" · à recouvrer "_s + money_format::formatMontant(classe.resteARecouvrer(), devise);
    }
    return c;
}

} // namespace liste_eleves
