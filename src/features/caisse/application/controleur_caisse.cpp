/*
 * Holds the state behind a till-closing screen: it loads the open period, turns a typed count into
 * an amount, compares that with the expected cash and sends the closing. The displayed texts are
 * computed on demand from the period, the grid and the typed input, so a state change reaches the
 * screen only through the matching signal. A load must have stored a period before a closing can
 * go out; a recorded closing resets the count, opens its report and loads again. Both coroutines
 * resume through a QPointer because the controller may be destroyed while they wait.
 */
#include "features/caisse/application/controleur_caisse.h"

#include "common/mode_paiement_libelle.h"
#include "common/money_format.h"
#include "common/pdf_document.h"
#include "core/network/api_error.h"
#include "core/offline/offline_facade.h"
#include "core/utils/pdf_download_io.h"
#include "core/utils/run_detached.h"
#include "features/caisse/data/caisse_repository.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

template<typename T> QVariantList variants(const QList<T> &valeurs)
{
    QVariantList out;
    out.reserve(valeurs.size());
    for (const T &v : valeurs)
        out.append(QVariant::fromValue(v));
    return out;
}

// Compares the raw mode codes, not the labels that _vue produces, so a change of label leaves the
// hand-over list intact.
bool aRemettre(const LigneCaisse &l)
{
    return l.mode == u"CHEQUE"_s || l.mode == u"MOBILE_MONEY"_s;
}

} // namespace

ControleurCaisse::ControleurCaisse(CaisseRepository &repository, PdfDownloadIo &documents,
    ContexteCaisse contexte, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_documents(documents)
    , m_contexte(std::move(contexte))
    , m_zone(std::move(zone))
{ }

// The callback is read at each call, so a currency change is picked up without rebuilding the
// controller. Both an unset callback and an empty answer give XOF.
QString ControleurCaisse::_devise() const
{
    const QString d = m_contexte.devise ? m_contexte.devise() : QString();
    return d.isEmpty() ? u"XOF"_s : d;
}

// ---- the period ----

QString ControleurCaisse::periodeTexte() const
{
    if (!m_periode)
        return {};
    // A loaded period without a start is a normal state, distinct from no period at all, which
    // gives an empty text above.
    if (!m_periode->debut)
        return u"Aucun encaissement depuis la dernière clôture."_s;
    const QDateTime debut = m_periode->debut->toTimeZone(m_zone);
    return u"Depuis le %1 à %2"_s.arg(debut.toString(u"dd/MM/yyyy"_s), debut.toString(u"HH:mm"_s));
}

LigneCaisseVue ControleurCaisse::_vue(const LigneCaisse &l, bool negatif) const
{
    const QDateTime t = l.instant.toTimeZone(m_zone);
    // Both dates are taken in m_zone, since one instant can fall on different days in two zones.
    // With a period opened on 18/12 at 07:30, a payment the same day shows "09:00", while one the
    // next day shows "19/12 09:00".
    const bool autreJour
        = m_periode && m_periode->debut && t.date() != m_periode->debut->toTimeZone(m_zone).date();
    LigneCaisseVue v;
    v.recu = l.numeroRecu;
    v.heure = autreJour ? t.toString(u"dd/MM HH:mm"_s) : t.toString(u"HH:mm"_s);
    v.eleve = l.eleve;
    v.classe = l.classe;
    v.mode = libelleModePaiement(l.mode);
    v.reference = l.reference.value_or(QString());
    // qAbs makes the sign independent of how the cancellation was stored: 5000 and -5000 both show
    // as -5000.
    v.montant = money_format::formatMontant(negatif ? -qAbs(l.montant) : l.montant, _devise());
    v.negatif = negatif;
    QStringList parties { v.heure, v.classe, v.mode, v.reference };
    // An empty QString also equals a null one, so each unknown part goes and no doubled separator
    // is left in the joined text.
    parties.removeAll(QString());
    v.details = parties.join(u" · "_s);
    return v;
}

QVariantList ControleurCaisse::paiements() const
{
    QList<LigneCaisseVue> out;
    if (m_periode)
        for (const LigneCaisse &l : m_periode->paiements)
            out.append(_vue(l, false));
    return variants(out);
}

QVariantList ControleurCaisse::annulations() const
{
    QList<LigneCaisseVue> out;
    if (m_periode)
        for (const LigneCaisse &l : m_periode->annulations)
            out.append(_vue(l, true));
    return variants(out);
}

QVariantList ControleurCaisse::totaux() const
{
    QList<MontantVue> out;
    if (m_periode)
        for (const auto &[mode, montant] : rapport_cloture::totauxOrdonnes(m_periode->totauxParMode))
            out.append({ libelleModePaiement(mode), money_format::formatMontant(montant, _devise()) });
    return variants(out);
}

QString ControleurCaisse::attenduTexte() const
{
    return m_periode ? money_format::formatMontant(m_periode->attenduEspeces, _devise()) : QString();
}

QVariantList ControleurCaisse::remises() const
{
    QList<LigneCaisseVue> out;
    if (m_periode)
        for (const LigneCaisse &l : m_periode->paiements)
            if (aRemettre(l))
                out.append(_vue(l, false));
    return variants(out);
}

// ---- the count ----

void ControleurCaisse::setParCoupures(bool oui)
{
    if (oui == m_parCoupures)
        return;
    m_parCoupures = oui;
    emit saisieChanged();
}

void ControleurCaisse::setTexteMontant(const QString &texte)
{
    if (texte == m_texteMontant)
        return;
    m_texteMontant = texte;
    emit saisieChanged();
}

void ControleurCaisse::setNombre(int index, const QString &texte)
{
    // The bounds come from m_nombres, which chargerTache sizes to one entry per grid row; before a
    // grid exists every index is refused.
    if (index < 0 || index >= m_nombres.size())
        return;
    const std::optional<qint64> n = money_format::parseMontant(texte);
    // Text that does not parse is stored as -1, the mark of an empty row. A typed 0 stays 0 and
    // counts as an entry in compte().
    const qint64 valeur = n.value_or(-1);
    if (valeur == m_nombres[index])
        return;
    m_nombres[index] = valeur;
    emit saisieChanged();
}

QVariantList ControleurCaisse::coupures() const
{
    QList<CoupureVue> out;
    for (const denominations::Coupure &c : m_coupures)
        out.append({ (c.billet ? u"Billet de "_s : u"Pièce de "_s) + money_format::formatNombre(c.valeur),
            c.billet });
    return variants(out);
}

QStringList ControleurCaisse::nombres() const
{
    QStringList out;
    for (qsizetype i = 0; i < m_coupures.size(); ++i) {
        const qint64 n = m_nombres.value(i, -1);
        out.append(n >= 0 ? QString::number(n) : QString());
    }
    return out;
}

QStringList ControleurCaisse::sousTotaux() const
{
    QStringList out;
    const QString devise = _devise();
    for (qsizetype i = 0; i < m_coupures.size(); ++i) {
        const qint64 n = m_nombres.value(i, -1);
        // Three notes of 5000 give 15000. A row typed as 0 keeps its "0" in nombres() but has a
        // blank amount here.
        out.append(n > 0 ? money_format::formatMontant(m_coupures[i].valeur * n, devise) : QString());
    }
    return out;
}

std::optional<qint64> ControleurCaisse::compte() const
{
    // The getter is used rather than m_parCoupures because it also requires a grid: for a currency
    // without denominations the single amount is read, even if the grid mode was chosen.
    if (!parCoupures())
        return money_format::parseMontant(m_texteMontant);
    QMap<qint64, qint64> comptes;
    bool saisi = false;
    for (qsizetype i = 0; i < m_coupures.size(); ++i) {
        const qint64 n = m_nombres.value(i, -1);
        if (n < 0)
            continue;
        saisi = true;
        // A value both a note and a coin (500 F CFA) adds up in one entry.
        comptes[m_coupures[i].valeur] += n;
    }
    // All rows blank means that nothing was counted yet, which is not the same as an empty till:
    // one row typed as 0 is enough to get past this test.
    if (!saisi)
        return std::nullopt;
    return coupures_especes::total(comptes);
}

QString ControleurCaisse::totalCompteTexte() const
{
    const std::optional<qint64> c = compte();
    return c ? money_format::formatMontant(*c, _devise()) : QString();
}

QString ControleurCaisse::ecartTexte() const
{
    const std::optional<qint64> c = compte();
    if (!c || !m_periode)
        return {};
    return denominations::texte(denominations::ecart(m_periode->attenduEspeces, *c), _devise());
}

bool ControleurCaisse::manquant() const
{
    const std::optional<qint64> c = compte();
    return c && m_periode
        && denominations::ecart(m_periode->attenduEspeces, *c).sens() == denominations::Sens::Manquant;
}

bool ControleurCaisse::excedent() const
{
    const std::optional<qint64> c = compte();
    return c && m_periode
        && denominations::ecart(m_periode->attenduEspeces, *c).sens() == denominations::Sens::Excedent;
}

void ControleurCaisse::setCommentaire(const QString &texte)
{
    if (texte == m_commentaire)
        return;
    m_commentaire = texte;
    emit saisieChanged();
}

// False until there is both a count and a period, as no difference can be computed before then.
bool ControleurCaisse::commentaireRequis() const
{
    const std::optional<qint64> c = compte();
    return c && m_periode && denominations::ecart(m_periode->attenduEspeces, *c).commentaireRequis();
}

QString ControleurCaisse::blocage() const
{
    return m_attente > 0 ? CaisseRepository::messageEnAttente(m_attente) : QString();
}

// ---- loading ----

void ControleurCaisse::actualiserAttente()
{
    int n = 0;
    try {
        n = m_repository.paiementsEnAttente();
    } catch (const ApiError &) {
        n = 0; // the closing itself reads the store again and says what fails
    }
    // Staying silent when the number is unchanged spares the screen a refresh after each sync.
    if (n == m_attente)
        return;
    m_attente = n;
    emit changed();
}

void ControleurCaisse::charger()
{
    velaro::lancerSansAttendre(chargerTache());
}

QCoro::Task<> ControleurCaisse::chargerTache()
{
    // Numbers this load so that only the latest one is applied. If load 2 starts while load 1
    // waits, load 1 resumes with 1 against 2 and drops its result, leaving m_chargement to load 2.
    const quint64 generation = ++m_generation;
    m_chargement = true;
    m_erreur.clear();
    actualiserAttente();
    emit changed();

    // After the wait the members may only be reached through self, which turns null if the
    // controller is destroyed meanwhile.
    QPointer<ControleurCaisse> self(this);
    CaisseRepository &repository = m_repository;
    std::optional<PeriodeOuverte> periode;
    QString erreur;
    try {
        periode = co_await repository.periodeOuverte();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        // Unexpected exceptions are reported and replaced by a fixed message, so the coroutine
        // still gets to the end and clears m_chargement.
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = u"La période de caisse n’a pas pu être chargée."_s;
    }
    // The null test must come first, since the second operand reads through self.
    if (!self || generation != self->m_generation)
        co_return;
    if (periode) {
        self->m_periode = std::move(periode);
        // The grid follows the school's currency; a count already typed is kept when it still fits.
        const QList<denominations::Coupure> &coupures = denominations::pour(self->_devise());
        if (coupures != self->m_coupures) {
            self->m_coupures = coupures;
            // One -1 per row keeps m_nombres as long as m_coupures. It is filled before
            // coupuresChanged so that a listener rebuilding the grid reads matching rows.
            self->m_nombres = QList<qint64>(coupures.size(), -1);
            emit self->coupuresChanged();
        }
    } else {
        // A failed load adds its message but leaves the previous period, grid and count in place.
        self->m_erreur = erreur;
    }
    self->m_chargement = false;
    emit self->changed();
    // The input may be untouched, but the difference and the comment requirement also depend on
    // the expected amount just loaded, and they are notified by this signal.
    emit self->saisieChanged();
}

// ---- closing ----

void ControleurCaisse::cloturer()
{
    velaro::lancerSansAttendre(cloturerTache());
}

QCoro::Task<bool> ControleurCaisse::cloturerTache()
{
    // Refuses a second closing while one is being sent, and any closing before a period is loaded.
    if (m_envoi || !m_periode)
        co_return false;
    const std::optional<qint64> compteSaisi = compte();
    // A refusal is decided locally: no id is created and nothing is sent. The dereference of
    // compteSaisi further down depends on refus() giving a reason when there is no count.
    if (const std::optional<QString> refus
        = denominations::refus(compteSaisi, m_periode->attenduEspeces, m_commentaire)) {
        m_erreurCloture = *refus;
        emit changed();
        co_return false;
    }
    // An id left by a failed attempt is reused; a new one is drawn only after a recorded closing
    // has cleared it.
    if (m_idTentative.isEmpty())
        m_idTentative = OfflineFacade::newId();
    DemandeCloture demande { m_idTentative, *compteSaisi, {}, m_commentaire.trimmed() };
    if (parCoupures()) {
        // Blank and zero rows are left out, and rows of equal value are merged: 3 notes and 2
        // coins of 500 become 5 under the key 500. With a single typed amount the detail stays
        // empty.
        for (qsizetype i = 0; i < m_coupures.size(); ++i)
            if (m_nombres.value(i, -1) > 0)
                demande.detailEspeces[m_coupures[i].valeur] += m_nombres[i];
    }
    // Set before the wait, so that a call made while the request is running stops at the guard
    // above.
    m_envoi = true;
    m_erreurCloture.clear();
    m_confirmation.clear();
    emit changed();

    QPointer<ControleurCaisse> self(this);
    CaisseRepository &repository = m_repository;
    std::optional<Cloture> cloture;
    QString erreur;
    try {
        cloture = co_await repository.cloturer(demande);
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = u"La clôture n’a pas pu être enregistrée."_s;
    }
    // Without the controller there is no state to update, but the caller still learns whether the
    // closing was recorded.
    if (!self)
        co_return bool(cloture);
    self->m_envoi = false;
    if (!cloture) {
        // The id stays: if the server recorded the closing before the answer was lost, the retry
        // gives that closing back instead of a second one.
        self->m_erreurCloture = erreur;
        // The number of waiting payments may have moved since the last reading, so blocage() is
        // refreshed along with the error.
        self->actualiserAttente();
        emit self->changed();
        co_return false;
    }
    self->m_idTentative.clear();
    // The report is filled before the reload below, which replaces m_periode, the source of the
    // fallback lines.
    RapportCloture rapport;
    rapport.etablissement = self->m_contexte.etablissement ? self->m_contexte.etablissement() : QString();
    // The name returned with the closing wins over the one from the session, which only fills a
    // gap.
    rapport.caissier = !cloture->utilisateurNom.isEmpty()
        ? cloture->utilisateurNom
        : (self->m_contexte.caissier ? self->m_contexte.caissier() : QString());
    rapport.devise = self->_devise();
    rapport.zone = self->m_zone;
    // The server closed the period it saw: the answer's lines when it gives them, else the lines
    // shown here that it names.
    rapport.paiements = cloture->paiements.value_or(
        rapport_cloture::retenues(self->m_periode->paiements, cloture->paiementIds));
    rapport.annulations = cloture->annulations.value_or(self->m_periode->annulations);
    rapport.cloture = *cloture;
    // Kept so that reimprimer() can open the report again without asking the server.
    self->m_dernier = rapport;
    self->m_confirmation = u"Caisse clôturée\u202F: clôture n° %1."_s.arg(cloture->numero);
    self->m_texteMontant.clear();
    self->m_commentaire.clear();
    self->m_nombres = QList<qint64>(self->m_coupures.size(), -1);
    emit self->saisieChanged();
    emit self->changed();
    // A report that cannot be opened does not undo the closing: the result is still true, and the
    // message in erreurCloture survives the reload, which clears only m_erreur.
    self->_ouvrir(rapport);
    co_await self->chargerTache();
    co_return true;
}

void ControleurCaisse::_ouvrir(const RapportCloture &rapport)
{
    try {
        m_documents.openPdfBytes(
            rapport_cloture::generer(rapport), rapport_cloture::nomFichier(rapport.cloture));
        // Success changes no displayed state, so it leaves without a signal; both failures fall
        // through to the one below.
        return;
    } catch (const PdfErreur &e) {
        m_erreurCloture = u"Le rapport n’a pas pu être produit\u202F: "_s + QString::fromUtf8(e.what());
    } catch (const DocumentErreur &e) {
        m_erreurCloture = e.message();
    }
    emit changed();
}

void ControleurCaisse::reimprimer()
{
    if (m_dernier)
        _ouvrir(*m_dernier);
}
