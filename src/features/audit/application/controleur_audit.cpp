/*
 * Keeps the audit screen's rows, filters and loading state, and fetches them again when a filter
 * changes. A setter turns a drop-down index into a filter value and starts a load; the load builds
 * the query filter from the current choices, waits for the repository, then replaces the rows or
 * records an error. Index 0 means no filter in all three lists. Loads may overlap, so each takes a
 * new generation number and only the latest may write its result. The properties that can change
 * share one signal, emitted when a load starts and when it ends.
 */
#include "features/audit/application/controleur_audit.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/audit/data/audit_repository.h"

#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
LigneAudit ligne(const AuditLogItem &item, const QTimeZone &zone, const QString &devise)
{
    return LigneAudit { item.action, audit_format::sousTitre(item, zone),
        item.details ? audit_format::details(*item.details, devise) : QString() };
}

// The periods offered, and how many days back each starts (today counting as one); 0: no limit.
struct Periode {
    QString libelle;
    int jours;
};

// Built once, on the first call. m_periode is an index into this list and 0 is its fallback, so
// the entry without a limit must stay first.
const QList<Periode> &periodesOffertes()
{
    static const QList<Periode> p { { u"Toute la période"_s, 0 }, { u"Aujourd’hui"_s, 1 },
        { u"7 derniers jours"_s, 7 }, { u"30 derniers jours"_s, 30 } };
    return p;
}

QStringList avecTous(const QString &tous, const QList<ChoixAudit> &choix)
{
    QStringList out { tous };
    for (const ChoixAudit &c : choix)
        out << c.libelle;
    return out;
}

int indexDe(const QList<ChoixAudit> &choix, const std::optional<QString> &valeur)
{
    if (!valeur)
        return 0;
    for (qsizetype i = 0; i < choix.size(); ++i)
        if (choix[i].valeur == *valeur)
            return int(i) + 1;
    return 0;
}

} // namespace

// An empty currency or clock function is replaced by a default, so both can be called later
// without a test.
ControleurAudit::ControleurAudit(
    AuditRepository &audit, QTimeZone zone, Devise devise, Horloge maintenant, QObject *parent)
    : QObject(parent)
    , m_audit(audit)
    , m_zone(std::move(zone))
    , m_devise(devise ? std::move(devise) : Devise([] { return u"XOF"_s; }))
    , m_maintenant(maintenant ? std::move(maintenant) : Horloge([] { return QDateTime::currentDateTimeUtc(); }))
{ }

QStringList ControleurAudit::personnes() const
{
    return avecTous(u"Toutes les personnes"_s, m_personnes);
}

QStringList ControleurAudit::actions() const
{
    return avecTous(u"Toutes les actions"_s, m_actions);
}

QStringList ControleurAudit::periodes()
{
    QStringList out;
    for (const Periode &p : periodesOffertes())
        out << p.libelle;
    return out;
}

int ControleurAudit::indexPersonne() const
{
    return indexDe(m_personnes, m_personne);
}

void ControleurAudit::setIndexPersonne(int index)
{
    // Undoes the shift of indexDe(): index 2 selects m_personnes[1]. Index 0 and indexes outside
    // the list, such as the -1 of a combo box without a selection, mean no filter.
    const std::optional<QString> choix = index >= 1 && index <= m_personnes.size()
        ? std::optional<QString>(m_personnes[index - 1].valeur)
        : std::nullopt;
    // Setting the same choice again must not trigger another request.
    if (choix == m_personne)
        return;
    m_personne = choix;
    _recharger();
}

int ControleurAudit::indexAction() const
{
    return indexDe(m_actions, m_action);
}

void ControleurAudit::setIndexAction(int index)
{
    const std::optional<QString> choix
        = index >= 1 && index <= m_actions.size() ? std::optional<QString>(m_actions[index - 1].valeur) : std::nullopt;
    if (choix == m_action)
        return;
    m_action = choix;
    _recharger();
}

void ControleurAudit::setIndexPeriode(int index)
{
    // Checked here so that filtre() can index the list of periods directly.
    const int choix = index >= 0 && index < periodesOffertes().size() ? index : 0;
    if (choix == m_periode)
        return;
    m_periode = choix;
    _recharger();
}

FiltreAudit ControleurAudit::filtre() const
{
    FiltreAudit f { m_personne, m_action, std::nullopt };
    const int jours = periodesOffertes()[m_periode].jours;
    if (jours > 0) {
        // The date is taken after converting to the zone: late in the evening in UTC, it may
        // already be tomorrow there.
        const QDate aujourdhui = m_maintenant().toTimeZone(m_zone).date();
        // Today counts as a day, hence 1 - jours: with 7 on the 10th, the start is six days
        // earlier, the 4th; with 1 it is today. startOfDay gives the first valid moment, even
        // where a clock change skips midnight.
        f.depuis = aujourdhui.addDays(1 - jours).startOfDay(m_zone);
    }
    return f;
}

QString ControleurAudit::texteVide() const
{
    return m_personne || m_action || m_periode > 0 ? u"Aucune entrée pour ces filtres."_s
                                                   : u"Aucune entrée d’audit pour le moment."_s;
}

void ControleurAudit::_recharger()
{
    emit changed();
    charger();
}

QVariantList ControleurAudit::lignes() const
{
    QVariantList out;
    out.reserve(m_lignes.size());
    for (const LigneAudit &l : m_lignes)
        out.append(QVariant::fromValue(l));
    return out;
}

QString ControleurAudit::ligneTotal() const
{
    return u"%1 événement(s) — les plus récents en premier."_s.arg(m_total);
}

void ControleurAudit::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurAudit::chargerTache()
{
    // Taken before the wait, so that starting a second load makes this one outdated at once.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();

    // The controller may be destroyed while the request is pending. After the wait, members are
    // reached only through this pointer, once it has been checked.
    QPointer<ControleurAudit> self(this);
    AuditRepository &audit = m_audit;
    std::optional<PageAudit> page;
    QString erreur;
    try {
        page = co_await audit.lister(filtre());
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        // Not the screen's to explain: reported as uncaught, and the screen still stops waiting.
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = u"Le journal d’audit n’a pas pu être chargé."_s;
    }
    // An outdated answer leaves the loading flag as it is, because the newer load is responsible
    // for clearing it. The pointer is tested first, since reading the generation needs a living
    // object.
    if (!self || generation != self->m_generation)
        co_return;
    if (page) {
        QList<LigneAudit> lignes;
        lignes.reserve(page->items.size());
        // Read once per answer, so all rows use the same currency.
        const QString devise = self->m_devise();
        for (const AuditLogItem &item : std::as_const(page->items))
            lignes.append(ligne(item, self->m_zone, devise));
        self->m_lignes = std::move(lignes);
        self->m_total = page->total;
        // The choices come with every answer; a server without them leaves the last ones.
        if (!page->personnes.isEmpty() || !page->actions.isEmpty()) {
            self->m_personnes = page->personnes;
            self->m_actions = page->actions;
        }
    } else {
        // Only the error is set: the rows and total of the last successful load stay in place.
        self->m_erreur = erreur;
    }
    self->m_chargement = false;
    emit self->changed();
}
