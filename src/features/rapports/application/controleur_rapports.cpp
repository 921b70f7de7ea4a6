/*
 * Keeps the chosen report period and runs CSV exports one at a time. An export method checks the
 * busy flag and starts _download, which fetches the bytes, hands them to the document service and
 * gives back a path. The telecharger methods wrap that task for a QML callback through lancer. The
 * busy flag is shared by both exports, so either one blocks the other.
 */
#include "features/rapports/application/controleur_rapports.h"

#include "core/network/api_error.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/rappel_qml.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/rapports/domain/exports_rapports.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

using namespace Qt::StringLiterals;

ControleurRapports::ControleurRapports(RapportsRepository &rapports, PdfDownloadIo &documents, QObject *parent)
    : QObject(parent)
    , m_rapports(rapports)
    , m_documents(documents)
    , m_periode(exports_rapports::kPeriodeInitiale)
{ }

void ControleurRapports::setPeriode(const QString &periode)
{
    // Compared after validation, so an unknown value emits nothing when the initial period is
    // already chosen.
    const QString valide = exports_rapports::periodeValide(periode);
    if (valide == m_periode)
        return;
    m_periode = valide;
    emit periodeChanged();
}

QVariantList ControleurRapports::periodes() const
{
    QVariantList out;
    for (const exports_rapports::Periode &p : exports_rapports::periodes())
        out.append(QVariantMap { { u"valeur"_s, p.valeur }, { u"libelle"_s, p.libelle } });
    return out;
}

QString ControleurRapports::fichierRetards() const
{
    return exports_rapports::kFichierRetards;
}

QString ControleurRapports::fichierEncaissements() const
{
    return exports_rapports::fichierEncaissements(m_periode);
}

QString ControleurRapports::messagePret(const QString &nomFichier) const
{
    return exports_rapports::messagePret(nomFichier);
}

void ControleurRapports::setOccupe(bool occupe)
{
    if (occupe == m_occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}

namespace {

// Clears the busy flag however the export ends, unless the controller is gone.
struct FinExport {
    FinExport(QObject *c, std::function<void()> l)
        : controleur(c)
        , liberer(std::move(l))
    { }
    // A copy would run the destructor a second time and could clear the flag while the export is
    // still running.
    FinExport(const FinExport &) = delete;
    FinExport &operator=(const FinExport &) = delete;
    ~FinExport()
    {
        if (controleur)
            liberer();
    }

    // The callback uses the controller, so it is called only while this pointer is still set.
    QPointer<QObject> controleur;
    std::function<void()> liberer;
};

} // namespace

// The strings and query are taken by value because the coroutine outlives the call that started
// it.
QCoro::Task<QString> ControleurRapports::_download(QString path, QString nomFichier, QueryParams query)
{
    setOccupe(true);
    // Locals are destroyed before an awaiting coroutine resumes, so the flag is already clear when
    // the caller receives the path or the error.
    const FinExport fin(this, [this] { setOccupe(false); });
    RapportsRepository &rapports = m_rapports;
    // Bound before the await, because the controller may be gone when the bytes arrive.
    PdfDownloadIo &documents = m_documents;
    const QByteArray octets = co_await rapports.telechargerCsv(std::move(path), std::move(query));
    try {
        co_return documents.openPdfBytes(octets, nomFichier);
    } catch (const DocumentErreur &erreur) {
        // Errors from telechargerCsv pass through unchanged; only a document error is converted
        // here.
        throw ApiError(u"DOCUMENT"_s, erreur.message());
    }
}

std::optional<QCoro::Task<QString>> ControleurRapports::exporterRetards()
{
    if (m_occupe)
        return std::nullopt;
    // The overdue export takes no query at all.
    return _download(exports_rapports::kCheminRetards, exports_rapports::kFichierRetards, {});
}

std::optional<QCoro::Task<QString>> ControleurRapports::exporterEncaissements()
{
    if (m_occupe)
        return std::nullopt;
    // The file name and the query read the same m_periode before the request leaves, so changing
    // the period meanwhile affects neither.
    return _download(exports_rapports::kCheminEncaissements, exports_rapports::fichierEncaissements(m_periode),
        { { u"periode"_s, m_periode } });
}

namespace {

// An empty optional means an export was already running: the result is false and rappel is left
// uncalled. Otherwise the task is moved into a small coroutine that only turns its QString into
// the QVariant lancerPourQml takes.
bool lancer(QObject *contexte, std::optional<QCoro::Task<QString>> tache, const QJSValue &rappel)
{
    if (!tache)
        return false;
    velaro::lancerPourQml(
        contexte,
        [](QCoro::Task<QString> t) -> QCoro::Task<QVariant> { co_return QVariant(co_await std::move(t)); }(
            std::move(*tache)),
        rappel);
    return true;
}

} // namespace

bool ControleurRapports::telechargerRetards(const QJSValue &rappel)
{
    // exporterRetards is evaluated first, and QCoro tasks start at once, so the export is already
    // under way when lancer receives it.
    return lancer(this, exporterRetards(), rappel);
}

bool ControleurRapports::telechargerEncaissements(const QJSValue &rappel)
{
    return lancer(this, exporterEncaissements(), rappel);
}
