/*
 * Loads two sets of figures, for the year and for a period, and turns them into four chart models.
 * Each load keeps its last figures, so a currency change redraws without a request, while a period
 * change asks the server again. A generation counter per load decides which answer counts. Export
 * works from the chart model alone and sends no request to the repository.
 */
#include "features/rapports/application/controleur_graphiques.h"

#include "core/network/api_error.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/rappel_qml.h"
#include "core/utils/run_detached.h"
#include "features/auth/application/etat_session.h"
#include "features/rapports/application/controleur_rapports.h"
#include "features/rapports/data/rapports_repository.h"
#include "features/rapports/domain/exports_rapports.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ControleurGraphiques::ControleurGraphiques(RapportsRepository &rapports, PdfDownloadIo &documents,
    const EtatSession &session, ControleurRapports &controleurRapports, QObject *parent)
    : QObject(parent)
    , m_rapports(rapports)
    , m_documents(documents)
    , m_session(session)
    , m_controleurRapports(controleurRapports)
{
    connect(&controleurRapports, &ControleurRapports::periodeChanged, this, [this] {
        // Until the period's figures have been asked for once, a change of period sends nothing.
        if (m_encaissementsDemandes)
            chargerEncaissements();
    });
    connect(&session, &EtatSession::deviseChanged, this, [this] {
        _montrerAnnee();
        _montrerEncaissements();
    });
}

void ControleurGraphiques::_montrerAnnee()
{
    if (!m_annee)
        return;
    // Only the monthly chart takes the currency; the class chart is rebuilt as well, but definir
    // ignores data equal to what it holds.
    m_mensuel.definir(graphiques::encaissementsParMois(*m_annee, m_session.devise()));
    m_classes.definir(graphiques::recouvrementParClasse(*m_annee));
}

void ControleurGraphiques::_montrerEncaissements()
{
    if (!m_encaissements)
        return;
    // The label comes from the period stored with the figures, not from the current choice, so it
    // matches the amounts shown. A period missing from the list is shown by its raw value.
    QString libelle = m_encaissements->periode;
    for (const exports_rapports::Periode &p : exports_rapports::periodes()) {
        if (p.valeur == m_encaissements->periode)
            libelle = p.libelle;
    }
    m_modes.definir(graphiques::encaissementsParMode(*m_encaissements, m_session.devise(), libelle));
    m_caissiers.definir(graphiques::encaissementsParCaissier(*m_encaissements, m_session.devise(), libelle));
}

QCoro::Task<> ControleurGraphiques::chargerAnneeTache()
{
    // If a second load starts before the first answers, the counter goes from 1 to 2 and answer 1
    // no longer matches, whichever arrives first.
    const quint64 generation = ++m_generationAnnee;
    m_chargementAnnee = true;
    emit etatChanged();
    QPointer<ControleurGraphiques> self(this);
    RapportsRepository &rapports = m_rapports;
    std::optional<FiguresAnnee> figures;
    QString erreur;
    try {
        figures = co_await rapports.figuresAnnee();
    } catch (const ApiError &e) {
        erreur = e.message();
    }
    // An overtaken answer also leaves the loading flag alone, since the newer request still needs
    // it.
    if (!self || generation != self->m_generationAnnee)
        co_return;
    // After a failure the earlier figures stay on the charts beside the error; after a success
    // erreur is empty and clears the previous one.
    if (figures)
        self->m_annee = std::move(figures);
    self->m_erreurAnnee = erreur;
    self->m_chargementAnnee = false;
    self->_montrerAnnee();
    emit self->etatChanged();
}

QCoro::Task<> ControleurGraphiques::chargerEncaissementsTache()
{
    // Set here rather than in chargerEncaissements, so that awaiting the task directly also turns
    // on reloading by period.
    m_encaissementsDemandes = true;
    const quint64 generation = ++m_generationEncaissements;
    m_chargementEncaissements = true;
    emit etatChanged();
    QPointer<ControleurGraphiques> self(this);
    RapportsRepository &rapports = m_rapports;
    std::optional<FiguresEncaissements> figures;
    QString erreur;
    try {
        // The period is read when the request starts; a later change starts a new generation
        // instead of altering this one.
        figures = co_await rapports.figuresEncaissements(m_controleurRapports.periode());
    } catch (const ApiError &e) {
        erreur = e.message();
    }
    if (!self || generation != self->m_generationEncaissements)
        co_return;
    if (figures)
        self->m_encaissements = std::move(figures);
    self->m_erreurEncaissements = erreur;
    self->m_chargementEncaissements = false;
    self->_montrerEncaissements();
    emit self->etatChanged();
}

void ControleurGraphiques::chargerAnnee()
{
    velaro::lancerSansAttendre(chargerAnneeTache());
}

void ControleurGraphiques::chargerEncaissements()
{
    velaro::lancerSansAttendre(chargerEncaissementsTache());
}

// Runs without suspending. The CSV goes through openPdfBytes like the reports' exports, and its
// DocumentErreur becomes an ApiError so that callers meet one error type.
QString ControleurGraphiques::exporterTache(const ModeleGraphique &modele)
{
    try {
        return m_documents.openPdfBytes(modele.csv(), modele.nomFichier());
    } catch (const DocumentErreur &erreur) {
        throw ApiError(u"DOCUMENT"_s, erreur.message());
    }
}

void ControleurGraphiques::exporter(ModeleGraphique *modele, const QJSValue &rappel)
{
    if (!modele)
        return;
    // The pointers are passed as parameters, not captured: parameters are copied into the
    // coroutine's frame, while the lambda itself is gone at the end of this statement.
    velaro::lancerPourQml(
        this,
        [](QPointer<ControleurGraphiques> self, QPointer<ModeleGraphique> m) -> QCoro::Task<QVariant> {
            if (!self || !m)
                co_return QVariant();
            co_return QVariant(self->exporterTache(*m));
        }(this, modele),
        rappel);
}

QString ControleurGraphiques::messagePret(const QString &nomFichier) const
{
    return exports_rapports::messagePret(nomFichier);
}
