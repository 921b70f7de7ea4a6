/*
 * Lists the recorded closings and opens the report of a chosen one. A load stores the closings,
 * which are formatted each time the rows are read; printing takes an index into that stored list,
 * fetches the closing again by id and builds the report from the answer. Loading and printing keep
 * separate busy flags and error texts but share one change signal.
 */
#include "features/caisse/application/controleur_clotures.h"

#include "common/denominations.h"
#include "common/money_format.h"
#include "common/pdf_document.h"
#include "core/network/api_error.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/run_detached.h"
#include "features/caisse/data/caisse_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ControleurClotures::ControleurClotures(CaisseRepository &repository, PdfDownloadIo &documents,
    ContexteCaisse contexte, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_documents(documents)
    , m_contexte(std::move(contexte))
    , m_zone(std::move(zone))
{ }

QVariantList ControleurClotures::lignes() const
{
    const QString devise = m_contexte.devise ? m_contexte.devise() : u"XOF"_s;
    QVariantList out;
    for (const Cloture &c : m_clotures) {
        const denominations::Ecart ecart { c.ecart };
        LigneCloture l;
        l.numero = c.numero;
        l.date = rapport_cloture::dateHeure(c.fin, m_zone);
        // An empty name is replaced by the user's id, so the row still tells whose closing it is.
        l.caissier = c.utilisateurNom.isEmpty() ? c.utilisateurId : c.utilisateurNom;
        l.attendu = money_format::formatMontant(c.attenduEspeces, devise);
        l.compte = money_format::formatMontant(c.especesComptees, devise);
        l.ecart = denominations::texte(ecart, devise);
        // Set for a shortage and for a surplus alike: -500 and 500 both raise it, only 0 does not.
        l.alerte = ecart.montant != 0;
        out.append(QVariant::fromValue(l));
    }
    return out;
}

void ControleurClotures::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurClotures::chargerTache()
{
    // A load overtaken by a newer one finds a different number after its wait and leaves the list,
    // error and busy flag to the newer one.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    emit changed();
    QPointer<ControleurClotures> self(this);
    CaisseRepository &repository = m_repository;
    std::optional<QList<Cloture>> clotures;
    QString erreur;
    try {
        clotures = co_await repository.clotures();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = u"Les clôtures n’ont pas pu être chargées."_s;
    }
    if (!self || generation != self->m_generation)
        co_return;
    // On failure the closings already shown stay, with the error beside them.
    if (clotures)
        self->m_clotures = std::move(*clotures);
    else
        self->m_erreur = erreur;
    self->m_chargement = false;
    emit self->changed();
}

void ControleurClotures::imprimer(int index)
{
    velaro::lancerSansAttendre(imprimerTache(index));
}

QCoro::Task<QString> ControleurClotures::imprimerTache(int index)
{
    // One print at a time; a busy state or an index outside the list gives an empty path and
    // leaves the state as it was.
    if (m_impression || index < 0 || index >= m_clotures.size())
        co_return QString();
    // The id is copied before the wait because a load finishing meanwhile can replace m_clotures,
    // and the index would then point to another closing.
    const QString id = m_clotures[index].id;
    m_impression = true;
    m_erreurImpression.clear();
    emit changed();
    QPointer<ControleurClotures> self(this);
    CaisseRepository &repository = m_repository;
    std::optional<Cloture> cloture;
    QString erreur;
    try {
        cloture = co_await repository.cloture(id);
    } catch (const ApiError &e) {
        erreur = e.message();
    }
    if (!self)
        co_return QString();
    self->m_impression = false;
    QString chemin;
    if (cloture) {
        RapportCloture rapport;
        rapport.etablissement = self->m_contexte.etablissement ? self->m_contexte.etablissement() : QString();
        rapport.caissier = cloture->utilisateurNom;
        rapport.devise = self->m_contexte.devise ? self->m_contexte.devise() : u"XOF"_s;
        rapport.zone = self->m_zone;
        // If the answer carries no lines the report is built with empty tables, as there is no
        // open period here to take them from.
        rapport.paiements = cloture->paiements.value_or(QList<LigneCaisse>());
        rapport.annulations = cloture->annulations.value_or(QList<LigneCaisse>());
        rapport.cloture = *cloture;
        try {
            chemin = self->m_documents.openPdfBytes(
                rapport_cloture::generer(rapport), rapport_cloture::nomFichier(rapport.cloture));
        } catch (const PdfErreur &e) {
            erreur = u"Le rapport n’a pas pu être produit\u202F: "_s + QString::fromUtf8(e.what());
        } catch (const DocumentErreur &e) {
            erreur = e.message();
        }
    }
    // Still empty when all went well, so this also covers success. The path returned is empty
    // after a failure.
    self->m_erreurImpression = erreur;
    emit self->changed();
    co_return chemin;
}
