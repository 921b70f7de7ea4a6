#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

namespace ElevesVueNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ElevesVue)

// What the students screen shows: the hub of classes, one class, or a search.
enum class ElevesVue { hub, classe, recherche };
Q_ENUM_NS(ElevesVue)
} // namespace ElevesVueNs

using ElevesVue = ElevesVueNs::ElevesVue;

namespace HubTriNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(HubTri)

// Order of the class cards of the hub.
enum class HubTri { nomAsc, effectifDesc, retardsDesc };
Q_ENUM_NS(HubTri)
} // namespace HubTriNs

using HubTri = HubTriNs::HubTri;

// What drives the students screen; kept across navigation.
class ElevesQuery {
    Q_GADGET
    Q_PROPERTY(QString recherche READ recherche)
    Q_PROPERTY(QString classeId READ classeIdTexte)
    Q_PROPERTY(bool aClasse READ aClasse)
    Q_PROPERTY(int page READ page)
    Q_PROPERTY(HubTriNs::HubTri tri READ tri)
    Q_PROPERTY(bool filtreRetardsSeuls READ filtreRetardsSeuls)
    Q_PROPERTY(bool filtrePleines READ filtrePleines)
    Q_PROPERTY(QString repertoire READ repertoire)
    Q_PROPERTY(ElevesVueNs::ElevesVue vue READ vue)

public:
    static inline const QString repertoireActifs = QStringLiteral("actifs");
    static inline const QString repertoireAnciens = QStringLiteral("anciens");

    // The initial query: no search, no class, page 1, hub by name, no filter, "actifs".
    ElevesQuery() = default;

    const QString &recherche() const { return m_recherche; }
    const std::optional<QString> &classeId() const { return m_classeId; }
    bool aClasse() const { return m_classeId.has_value(); }
    int page() const { return m_page; }
    HubTri tri() const { return m_tri; }
    bool filtreRetardsSeuls() const { return m_filtreRetardsSeuls; }
    bool filtrePleines() const { return m_filtrePleines; }
    const QString &repertoire() const { return m_repertoire; }

    // recherche for former students or a non-blank search; else hub without class; else classe.
    ElevesVue vue() const;

    struct Changements {
        std::optional<QString> classeId;
        // Sets classeId to null, whatever classeId says.
        bool effacerClasse = false;
        std::optional<bool> filtrePleines;
        std::optional<bool> filtreRetardsSeuls;
        std::optional<int> page;
        std::optional<QString> recherche;
        std::optional<QString> repertoire;
        std::optional<HubTri> tri;
    };
    ElevesQuery copyWith(const Changements &changements) const;

    bool operator==(const ElevesQuery &) const = default;

private:
    QString classeIdTexte() const { return m_classeId.value_or(QString()); }

    QString m_recherche;
    std::optional<QString> m_classeId;
    int m_page = 1;
    HubTri m_tri = HubTri::nomAsc;
    bool m_filtreRetardsSeuls = false;
    bool m_filtrePleines = false;
    QString m_repertoire = repertoireActifs;
};

size_t qHash(const ElevesQuery &query, size_t seed = 0);

Q_DECLARE_METATYPE(ElevesQuery)

class Classe;

// What the hub reads of a class: its name, number of students, whether it is full and how many of its
// students are in arrears ("nom", "effectif", "est_pleine", "nb_eleves_en_retard").
struct ClasseHubVue {
    QString nom;
    qint64 effectif = 0;
    bool estPleine = false;
    qint64 nbElevesEnRetard = 0;
};

// The class cards of the hub, filtered then sorted; the input is left as it is. `vue` gives the
// ClasseHubVue of one class.
template<typename Classe, typename Vue>
QList<Classe> appliquerTriFiltresHub(
    const QList<Classe> &classes, bool filtrePleines, bool filtreRetardsSeuls, HubTri tri, Vue &&vue)
{
    struct Entree {
        ClasseHubVue cle;
        qsizetype index;
    };
    QList<Entree> entrees;
    entrees.reserve(classes.size());
    for (qsizetype i = 0; i < classes.size(); ++i) {
        ClasseHubVue cle = vue(classes.at(i));
        if (filtreRetardsSeuls && cle.nbElevesEnRetard <= 0)
            continue;
        if (filtrePleines && !cle.estPleine)
            continue;
        if (tri == HubTri::nomAsc)
            cle.nom = cle.nom.toLower();
        entrees.append({ std::move(cle), i });
    }
    std::stable_sort(entrees.begin(), entrees.end(), [tri](const Entree &a, const Entree &b) {
        switch (tri) {
        case HubTri::effectifDesc:
            return a.cle.effectif > b.cle.effectif;
        case HubTri::retardsDesc:
            return a.cle.nbElevesEnRetard > b.cle.nbElevesEnRetard;
        case HubTri::nomAsc:
            break;
        }
        return a.cle.nom < b.cle.nom;
    });
    QList<Classe> resultat;
    resultat.reserve(entrees.size());
    for (const Entree &e : entrees)
        resultat.append(classes.at(e.index));
    return resultat;
}

inline QList<ClasseHubVue> appliquerTriFiltresHub(
    const QList<ClasseHubVue> &classes, bool filtrePleines, bool filtreRetardsSeuls, HubTri tri)
{
    return appliquerTriFiltresHub(
        classes, filtrePleines, filtreRetardsSeuls, tri, [](const ClasseHubVue &c) { return c; });
}

// The hub's cards: the classes kept by the filters, in the order of `tri`.
QList<Classe> appliquerTriFiltresHub(
    const QList<Classe> &classes, bool filtrePleines, bool filtreRetardsSeuls, HubTri tri);
