#include "features/audit/application/controleur_audit.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/audit/data/audit_repository.h"

#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutine: GCC 12 rejects initializer lists inside them.
LigneAudit ligne(const AuditLogItem &item, const QTimeZone &zone)
{
    return LigneAudit { item.action, audit_format::sousTitre(item, zone),
        item.details ? audit_format::details(*item.details) : QString() };
}

} // namespace

ControleurAudit::ControleurAudit(AuditRepository &audit, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_audit(audit)
    , m_zone(std::move(zone))
{ }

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
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();

    QPointer<ControleurAudit> self(this);
    AuditRepository &audit = m_audit;
    std::optional<PageAudit> page;
    QString erreur;
    try {
        page = co_await audit.lister();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        // Not the screen's to explain: reported as uncaught, and the screen still stops waiting.
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = u"Le journal d’audit n’a pas pu être chargé."_s;
    }
    if (!self || generation != self->m_generation)
        co_return;
    if (page) {
        QList<LigneAudit> lignes;
        lignes.reserve(page->items.size());
        for (const AuditLogItem &item : std::as_const(page->items))
            lignes.append(ligne(item, self->m_zone));
        self->m_lignes = std::move(lignes);
        self->m_total = page->total;
    } else {
        self->m_erreur = erreur;
    }
    self->m_chargement = false;
    emit self->changed();
}
