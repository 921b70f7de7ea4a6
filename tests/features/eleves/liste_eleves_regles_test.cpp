/*
 * Checks the pure rules behind the student list: row badges, row menus by role, page arithmetic,
 * headers and empty states, print settings, file name slugs and class cards. Small builders in an
 * anonymous namespace make the items, classes and queries, so a case names little beyond the
 * values that matter to it. Most checks are table driven: a function ending in _data fills rows,
 * and the slot of the same name runs once per row, calls one rule and compares the result with the
 * expected columns. Nothing is shared between cases except constants, so rows can be added or
 * reordered freely.
 */
#include "common/money_format.h"
#include "features/auth/domain/droits.h"
#include "features/eleves/application/liste_eleves_regles.h"

#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace liste_eleves;

namespace {

// Identity fields are fixed because the rules tested here turn on money and enrolment. With
// inscrit false, inscriptionId stays unset, which is how a student without an enrolment is
// represented.
EleveListItem item(bool fraisPayes, qint64 reste, qint64 trop, bool inscrit = true)
{
    EleveListItem::Champs c;
    c.id = u"e1"_s;
    c.nom = u"Diallo"_s;
    c.prenom = u"Awa"_s;
    c.parentNom = u"Parent"_s;
    c.parentTelephone = u"600"_s;
    if (inscrit)
        c.inscriptionId = u"i1"_s;
    c.fraisInscriptionPayes = fraisPayes;
    c.resteAPayer = reste;
    c.tropPercu = trop;
    return EleveListItem(std::move(c));
}

// Builds the class through its JSON reader, so the keys must match what Classe::fromJson expects.
// The id is "c-" followed by the name: "6ème A" gives "c-6ème A", a value that the print cases
// repeat by hand. A null capacity stands for a class with no limit set.
Classe classe(const QString &nom, QJsonValue capacite = QJsonValue::Null, qint64 effectif = 0,
    qint64 retards = 0, qint64 reste = 0)
{
    // The explicit QString turns the concatenation into a real string even when operator+ is
    // configured to return a string builder expression, which a JSON value could not be made from
    // implicitly.
    return Classe::fromJson({ { u"id"_s, QString(u"c-"_s + nom) }, { u"annee_id"_s, u"a1"_s },
        { u"nom"_s, nom }, { u"capacite"_s, capacite }, { u"effectif"_s, effectif },
        { u"nb_eleves_en_retard"_s, retards }, { u"reste_a_recouvrer"_s, reste } });
}

// Starts from a default query and applies only the named changes. Designated initializers must
// follow the order in which Changements declares its fields: classeId, then recherche, then
// repertoire.
ElevesQuery requete(ElevesQuery::Changements c)
{
    return ElevesQuery().copyWith(c);
}

// Passed to the rules and also to formatMontant when expected texts are built, so a change in
// money formatting does not break these cases.
const QString kDevise = u"XOF"_s;

} // namespace

// Qt Test finds the private slots through the meta-object and calls them itself, which is why
// nothing here invokes them.
class ListeElevesReglesTest : public QObject {
    Q_OBJECT

private slots:
    void badgeDeLigne_data()
    {
        // A column must be fetched with exactly the type it was added with, so the tone travels as
        // an int and is cast on both sides of the comparison.
        QTest::addColumn<EleveListItem>("eleve");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<int>("ton");
        // An unpaid registration fee wins over the balance: 90000 is still owed, yet the badge
        // speaks of the registration and not of the remainder.
        QTest::newRow("inscription due, reste ignoré")
            << item(false, 90000, 0) << u"Inscription due"_s << int(TonNs::Alerte);
        QTest::newRow("à jour") << item(true, 0, 0) << u"À jour"_s << int(TonNs::Succes);
        QTest::newRow("trop-perçu") << item(true, 0, 5000) << u"Trop-perçu"_s << int(TonNs::Alerte);
        QTest::newRow("reste") << item(true, 45000, 0)
                               << u"Reste "_s + money_format::formatMontant(45000, kDevise)
                               << int(TonNs::Danger);
    }
    void badgeDeLigne()
    {
        QFETCH(EleveListItem, eleve);
        QFETCH(QString, libelle);
        QFETCH(int, ton);
        const Badge b = badge(eleve, kDevise);
        QCOMPARE(b.libelle, libelle);
        QCOMPARE(int(b.ton), ton);
        QVERIFY(!b.icone.isEmpty());
    }

    // The row menu of every role, enrolled or former student, in the two directories.
    void menuParRole_data()
    {
        QTest::addColumn<int>("numero"); // a UserRole, -1 for nobody
        QTest::addColumn<bool>("inscrit");
        QTest::addColumn<QString>("repertoire");
        QTest::addColumn<QStringList>("attendu");
        const QString actifs = ElevesQuery::repertoireActifs;
        const QString anciens = ElevesQuery::repertoireAnciens;
        // Order matters, since the whole list is compared with the menu as produced.
        const QStringList tout { u"voir"_s, u"modifier"_s, u"encaisser"_s, u"sortir"_s, u"supprimer"_s };
        using R = UserRole;
        // The super administrator works on the platform only.
        QTest::newRow("super admin") << int(R::superAdmin) << true << actifs << QStringList { u"voir"_s };
        QTest::newRow("admin") << int(R::admin) << true << actifs << tout;
        // A former student can be neither charged nor withdrawn, so "encaisser" and "sortir" drop
        // out even for the administrator.
        QTest::newRow("admin, ancien")
            << int(R::admin) << false << anciens << QStringList { u"voir"_s, u"modifier"_s, u"supprimer"_s };
        QTest::newRow("secrétaire") << int(R::secretaire) << true << actifs
                                    << QStringList { u"voir"_s, u"modifier"_s, u"encaisser"_s };
        // Still in the active directory but without an enrolment: "encaisser" disappears, so it
        // depends on the enrolment as well as on the role.
        QTest::newRow("secrétaire, sans inscription")
            << int(R::secretaire) << false << actifs << QStringList { u"voir"_s, u"modifier"_s };
        QTest::newRow("gérant") << int(R::gerant) << true << actifs
                                << QStringList { u"voir"_s, u"sortir"_s, u"supprimer"_s };
        QTest::newRow("gérant, anciens")
            << int(R::gerant) << false << anciens << QStringList { u"voir"_s, u"supprimer"_s };
        for (R r : { R::directeurEtudes, R::surveillant, R::enseignant })
            QTest::newRow(qPrintable(userRoleWire(r)))
                << int(r) << true << actifs << QStringList { u"voir"_s };
        QTest::newRow("personne") << -1 << true << actifs << QStringList { u"voir"_s };
    }
    void menuParRole()
    {
        QFETCH(int, numero);
        // A negative number becomes an empty optional, the case of nobody signed in, which must
        // still yield a menu holding just "voir".
        const std::optional<UserRole> role = numero < 0 ? std::nullopt : std::optional(UserRole(numero));
        QFETCH(bool, inscrit);
        QFETCH(QString, repertoire);
        QFETCH(QStringList, attendu);
        const Droits d { droits::voitFinance(role), droits::peutEcrire(role),
            droits::peutGererEffectifs(role) };
        QStringList valeurs;
        // The fee is paid and the balance is zero, so the expected "encaisser" entries show that
        // taking a payment does not require a debt.
        for (const ActionLigne &a : actionsLigne(item(true, 0, 0, inscrit), d, repertoire)) {
            valeurs << a.valeur;
            QCOMPARE(a.danger, a.valeur == u"supprimer"_s);
        }
        QCOMPARE(valeurs, attendu);
    }

    // 45 students, 20 a page: three pages.
    void pagination_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("lignes");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("precedent");
        QTest::addColumn<bool>("suivant");
        QTest::newRow("page 1") << 1 << 20 << 45 << u"1–20 sur 45"_s << false << true;
        QTest::newRow("page 2") << 2 << 20 << 45 << u"21–40 sur 45"_s << true << true;
        // The range starts at (3 - 1) * 20 + 1 = 41 and ends at 40 + 5 = 45, using the rows
        // actually present and not the page size.
        QTest::newRow("page 3") << 3 << 5 << 45 << u"41–45 sur 45"_s << true << false;
        // A full last page: 2 * 20 reaches the total of 40 exactly, so there must be no next page.
        QTest::newRow("exactement 40") << 2 << 20 << 40 << u"21–40 sur 40"_s << true << false;
    }
    void pagination()
    {
        QFETCH(int, page);
        QFETCH(int, lignes);
        QFETCH(int, total);
        QList<EleveListItem> items;
        for (int i = 0; i < lignes; ++i)
            items << item(true, 0, 0);
        // The namespace is spelled out because the slot of the same name would hide the free
        // function inside the class.
        const Pagination p = liste_eleves::pagination(EleveListResult(items, total, page, 20));
        QTEST(p.texte, "texte");
        QTEST(p.precedent, "precedent");
        QTEST(p.suivant, "suivant");
    }

    void pageAvecLignes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("attendue");
        // Page 3 existed while there were 41 students; with 40 left, 40 / 20 gives two pages, so
        // the view falls back to page 2.
        QTest::newRow("dernier élève de la page 3 parti") << 3 << 40 << 2;
        // An empty list still has a page 1; the result never drops to 0 here.
        QTest::newRow("plus personne") << 2 << 0 << 1;
        QTest::newRow("page pleine") << 2 << 45 << 2;
        // The fallback goes straight to the last page with rows, from 5 to 2, since 21 students
        // need two pages, and does not merely step back by one.
        QTest::newRow("plusieurs pages vidées") << 5 << 21 << 2;
    }
    void pageAvecLignes()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        QTEST(liste_eleves::pageAvecLignes(page, total, 20), "attendue");
    }

    void entetesEtVides()
    {
        const Classe sixieme = classe(u"6ème A"_s, 40, 12);
        const ElevesQuery dansClasse = requete({ .classeId = sixieme.id() });
        QCOMPARE(entete(dansClasse, sixieme).titre, u"6ème A"_s);
        QCOMPARE(entete(dansClasse, sixieme).sousTitre, u"12 / 40 places"_s);
        // The query names a class but no class object is supplied, so generic wording replaces the
        // name and the places.
        QCOMPARE(entete(dansClasse, std::nullopt).titre, u"Classe"_s);
        QCOMPARE(entete(dansClasse, std::nullopt).sousTitre, u"Élèves de la classe"_s);
        // The class is kept in the query, yet the search takes over the title and the subtitle,
        // even when the class is supplied.
        const ElevesQuery recherche = dansClasse.copyWith({ .recherche = u"dup"_s });
        QCOMPARE(entete(recherche, sixieme).titre, u"Recherche"_s);
        QCOMPARE(entete(recherche, sixieme).sousTitre, u"Résultats pour «\u202Fdup\u202F»"_s);
        const ElevesQuery anciens = requete({ .repertoire = ElevesQuery::repertoireAnciens });
        QCOMPARE(entete(anciens, std::nullopt).titre, u"Anciens élèves"_s);

        QCOMPARE(vide(anciens, true).titre, u"Aucun ancien élève"_s);
        // The flag is true here and enrolling is still not offered, because the former students
        // directory excludes it. In the other empty states below, the offer follows the flag.
        QVERIFY(!vide(anciens, true).inscrire);
        QCOMPARE(vide(recherche, true).message, u"Aucun élève ne correspond à «\u202Fdup\u202F»."_s);
        QVERIFY(vide(recherche, true).inscrire);
        QCOMPARE(vide(dansClasse, false).message, u"Inscrivez le premier élève de cette classe."_s);
        QVERIFY(!vide(dansClasse, false).inscrire);
        QCOMPARE(indiceRecherche(dansClasse), u"Filtrer dans cette classe…"_s);
        QCOMPARE(indiceRecherche(recherche), u"Rechercher un nom ou un matricule…"_s);
    }

    // A search typed in a class runs across the establishment: the document names no class.
    void impression_data()
    {
        QTest::addColumn<ElevesQuery>("query");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<bool>("parClasse");
        // Must equal the id that classe() derives for "6ème A", the class handed to impression()
        // in every row.
        const QString id = u"c-6ème A"_s;
        QTest::newRow("classe") << requete({ .classeId = id }) << u"Liste des élèves"_s
                                << u"Classe\u202F: 6ème A"_s << u"liste-eleves-6-me-a.pdf"_s << true;
        QTest::newRow("recherche depuis une classe")
            << requete({ .classeId = id, .recherche = u"dup"_s }) << u"Liste des élèves"_s
            << u"Filtre\u202F: «\u202Fdup\u202F»"_s << u"liste-eleves-actifs.pdf"_s << false;
        QTest::newRow("anciens") << requete({
            .repertoire = ElevesQuery::repertoireAnciens,
        }) << u"Liste des anciens élèves"_s
                                 << u"Répertoire\u202F: Anciens"_s << u"liste-eleves-anciens.pdf"_s << false;
        QTest::newRow("anciens filtrés")
            << requete({ .recherche = u"Bah"_s, .repertoire = ElevesQuery::repertoireAnciens })
            << u"Liste des anciens élèves"_s << u"Répertoire\u202F: Anciens · Filtre\u202F: «\u202FBah\u202F»"_s
            << u"liste-eleves-anciens.pdf"_s << false;
    }
    void impression()
    {
        QFETCH(ElevesQuery, query);
        QFETCH(bool, parClasse);
        // The class is supplied even for rows that expect none, so those rows prove that the query
        // decides whether the document is tied to a class.
        const Impression i = liste_eleves::impression(query, classe(u"6ème A"_s));
        QTEST(i.titre, "titre");
        QTEST(i.sousTitre.value_or(QString()), "sousTitre");
        QTEST(i.nomFichier, "fichier");
        QCOMPARE(i.classeId.has_value(), parClasse);
        QCOMPARE(i.repertoire, query.repertoire());
    }

    void slugs()
    {
        // The accented letter is not transliterated: "è" becomes a hyphen, hence "6-me-a".
        QCOMPARE(slug(u"6ème A"_s), u"6-me-a"_s);
        // A run of other characters collapses into one hyphen, so " -- (" gives a single "-", and
        // the closing parenthesis leaves a trailing hyphen that is kept.
        QCOMPARE(slug(u"CM2 -- (B)"_s), u"cm2-b-"_s);
    }

    void cartes_data()
    {
        QTest::addColumn<Classe>("c");
        QTest::addColumn<QString>("places");
        QTest::addColumn<bool>("aJour");
        QTest::addColumn<QString>("retards");
        // An overfull class shows its real count, 31 of 30, without clamping.
        QTest::newRow("surchargée") << classe(u"A"_s, 30, 31) << u"31 / 30 places"_s << true << QString();
        QTest::newRow("sans capacité")
            << classe(u"A"_s, QJsonValue::Null, 12) << u"12 élève(s)"_s << true << QString();
        QTest::newRow("retards et reste")
            << classe(u"A"_s, 30, 20, 2, 45000) << u"20 / 30 places"_s << false
            << u"2 en retard · à recouvrer "_s + money_format::formatMontant(45000, kDevise);
        // Late students alone make the card not up to date; with a zero balance, the amount and
        // its separator are left out.
        QTest::newRow("retards sans reste")
            << classe(u"A"_s, 30, 20, 2, 0) << u"20 / 30 places"_s << false << u"2 en retard"_s;
    }
    void cartes()
    {
        QFETCH(Classe, c);
        const Carte carte = carteClasse(c, kDevise);
        QTEST(carte.places, "places");
        QTEST(carte.aJour, "aJour");
        QTEST(carte.retards, "retards");
    }
};

// Supplies main(). The class is declared in a .cpp file, so the generated .moc has to be included
// after it, or the meta-object code would be missing at link time.
QTEST_MAIN(ListeElevesReglesTest)
#include "liste_eleves_regles_test.moc"
