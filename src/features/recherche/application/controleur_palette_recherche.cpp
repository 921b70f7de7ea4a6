/*
 * Drives the search palette from typed text to an opened route. Each edit restarts a delay; when
 * it ends, _appliquerRequete trims the text and shows the hint, searches, or checks a receipt when
 * the text reads as a receipt code. Both requests run detached and come back through a callback
 * that compares its generation with m_generation, so answers to replaced queries or from before a
 * closing are dropped. State changes go through _definir, whose etatChanged also announces
 * requete, the verdict and its details, so those are set before it is called.
 */
#include "features/recherche/application/controleur_palette_recherche.h"

#include "common/code_verification.h"
#include "common/mode_paiement_libelle.h"
#include "common/money_format.h"
#include "core/network/api_error.h"
#include "core/utils/date_format.h"
#include "core/utils/clock.h"
#include "core/utils/en_variants.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"
#include "features/recherche/data/recherche_repository.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Everything but repository is taken by value and lives in the coroutine's frame; repository must
// outlive the search. A failed search reaches fin as none, which differs from an empty list.
QCoro::Task<void> chercherPuis(QPointer<ControleurPaletteRecherche> self, RechercheRepository &repository,
    QString requete, std::function<void(std::optional<QList<ResultatRecherche>>)> fin)
{
    std::optional<QList<ResultatRecherche>> resultats;
    try {
        resultats = co_await repository.chercher(requete);
    } catch (const ApiError &erreur) {
        qCDebug(lcNetwork) << "search failed:" << erreur.code();
    } catch (...) {
        // A fault, not a failure of the server: reported, and the palette still leaves loading.
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    // The palette may have been destroyed during the wait, and fin uses its own copy of self
    // without testing it.
    if (self)
        fin(std::move(resultats));
}

// The verification's answer: the receipt, none (unknown), or the check failed (an error).
QCoro::Task<void> verifierPuis(QPointer<ControleurPaletteRecherche> self, RechercheRepository &repository,
    QString code, std::function<void(bool, std::optional<RecuVerifie>)> fin)
{
    std::optional<RecuVerifie> recu;
    // ok separates a failed check from an unknown receipt, since recu is none in both cases.
    bool ok = false;
    try {
        recu = co_await repository.verifierRecu(code);
        ok = true;
    } catch (const ApiError &erreur) {
        qCDebug(lcNetwork) << "receipt check failed:" << erreur.code();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    if (self)
        fin(ok, std::move(recu));
}

QString dateLisible(const QString &iso, const QTimeZone &zone)
{
    try {
        return date_format::formatDateIsoDans(iso, zone);
    } catch (const date_format::DateIllisible &) {
        // An unreadable date is shown as received, so it does not cost the rest of the verdict.
        return iso;
    }
}

} // namespace

// An empty devise is replaced by one that answers XOF, because calling an empty std::function in
// _verdict would throw. The repository and clock are kept by reference and must outlive this
// object.
ControleurPaletteRecherche::ControleurPaletteRecherche(
    RechercheRepository &repository, Clock &clock, Devise devise, QTimeZone zone, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_clock(clock)
    , m_devise(devise ? std::move(devise) : Devise([] { return u"XOF"_s; }))
    , m_zone(std::move(zone))
{ }

ControleurPaletteRecherche::~ControleurPaletteRecherche() = default;

QString ControleurPaletteRecherche::message() const
{
    switch (m_etat) {
    case Etat::Indice:
        return u"Saisissez au moins 2 caractères. ↑ ↓ pour naviguer, Entrée pour ouvrir."_s;
    case Etat::Erreur:
        return u"Recherche indisponible pour le moment."_s;
    case Etat::Vide:
        return u"Aucun résultat pour «\u202F"_s + m_requete + u"\u202F»."_s;
    case Etat::Chargement:
    case Etat::Resultats:
    case Etat::Verification:
        break;
    }
    return {};
}

void ControleurPaletteRecherche::ouvrir()
{
    // Closing first drops the pending timer and answers, so none can write over the clean state.
    fermer();
    if (!m_texte.isEmpty()) {
        m_texte.clear();
        emit texteChanged();
    }
    m_requete.clear();
    _definir(Etat::Indice);
    _selectionner(0);
}

void ControleurPaletteRecherche::fermer()
{
    m_minuteur.reset();
    ++m_generation;
}

void ControleurPaletteRecherche::_onChange(const QString &texte)
{
    if (texte == m_texte)
        return;
    m_texte = texte;
    emit texteChanged();
    // Only the timer is dropped here. The generation moves when the delay ends, so the previous
    // query's answer can still show meanwhile.
    m_minuteur.reset();
    QPointer<ControleurPaletteRecherche> self(this);
    m_minuteur = m_clock.startPeriodic(delai, [self] {
        if (!self)
            return;
        // One shot: the handle is released once this tick has returned, not inside it.
        std::shared_ptr<PeriodicTimer> fini(std::move(self->m_minuteur));
        QMetaObject::invokeMethod(self, [fini] {}, Qt::QueuedConnection);
        self->_appliquerRequete();
    });
}

void ControleurPaletteRecherche::_appliquerRequete()
{
    // Raised before the length test so that shortening the text also drops a search under way:
    // with "ab" still awaited, going back to "a" keeps the hint when the answer arrives.
    const quint64 generation = ++m_generation;
    m_requete = m_texte.trimmed();
    _selectionner(0);
    if (m_requete.size() < RechercheRepository::longueurMinimale) {
        _definir(Etat::Indice);
        return;
    }
    _definir(Etat::Chargement);
    if (const std::optional<code_verification::CodeLu> lu = code_verification::reconnaitre(m_requete)) {
        _verifier(lu->code, lu->provisoire, generation);
        return;
    }
    QPointer<ControleurPaletteRecherche> self(this);
    velaro::lancerSansAttendre(chercherPuis(self, m_repository, m_requete,
        [self, generation](std::optional<QList<ResultatRecherche>> resultats) {
            if (generation != self->m_generation)
                return;
            if (!resultats)
                self->_definir(Etat::Erreur);
            else if (resultats->isEmpty())
                self->_definir(Etat::Vide);
            else
                self->_definir(Etat::Resultats, std::move(*resultats));
        }));
}

void ControleurPaletteRecherche::_definir(Etat etat, QList<ResultatRecherche> resultats)
{
    m_etat = etat;
    // The default is an empty list, so entering a state without results clears the old rows.
    m_resultats = std::move(resultats);
    emit etatChanged();
}

void ControleurPaletteRecherche::_selectionner(int index)
{
    if (index == m_selection)
        return;
    m_selection = index;
    emit selectionChanged();
}

bool ControleurPaletteRecherche::gererTouche(int touche)
{
    if (m_etat != Etat::Resultats || m_resultats.isEmpty())
        return false;
    const int n = int(m_resultats.size());
    switch (touche) {
    case Qt::Key_Down:
        _selectionner((m_selection + 1) % n);
        return true;
    case Qt::Key_Up:
        // Adding n keeps the left side of % from being negative: with 3 rows, Up from row 0 gives
        // (0 - 1 + 3) % 3 = 2.
        _selectionner((m_selection - 1 + n) % n);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ouvrirLigne(m_selection);
        return true;
    default:
        return false;
    }
}

void ControleurPaletteRecherche::ouvrirLigne(int index)
{
    if (m_etat != Etat::Resultats || index < 0 || index >= m_resultats.size())
        return;
    // A copy, because a slot that calls ouvrir would empty m_resultats while the signal is still
    // being delivered.
    const QString chemin = m_resultats.at(index).chemin;
    fermer();
    emit ouvrirChemin(chemin);
}

QVariantList ControleurPaletteRecherche::resultatsQml() const
{
    return enVariants(m_resultats);
}

void ControleurPaletteRecherche::_verifier(const QString &code, bool provisoire, quint64 generation)
{
    QPointer<ControleurPaletteRecherche> self(this);
    velaro::lancerSansAttendre(verifierPuis(
        self, m_repository, code, [self, generation, provisoire](bool ok, std::optional<RecuVerifie> recu) {
            if (generation != self->m_generation)
                return;
            if (!ok) {
                self->_definir(Etat::Erreur);
                return;
            }
            self->_verdict(recu, provisoire);
            self->_definir(Etat::Verification);
        }));
}

void ControleurPaletteRecherche::_verdict(const std::optional<RecuVerifie> &recu, bool provisoire)
{
    m_details.clear();
    // An explicit recuParServeur decides; without it, having a receipt number counts as known to
    // the server.
    const bool connuDuServeur = recu && recu->recuParServeur.value_or(!recu->numeroRecu.isEmpty());
    // A missing payment is only a warning for a provisional code, since the issuing device may
    // still synchronise it, and a danger for a final one.
    if (!recu || (provisoire && !connuDuServeur)) {
        m_ton = provisoire ? TonNs::Alerte : TonNs::Danger;
        m_verdict = provisoire ? u"Paiement pas encore reçu par le serveur"_s
                               : u"Reçu inconnu — il peut s’agir d’un faux"_s;
        if (provisoire)
            m_details << u"Le reçu provisoire sera confirmé à la prochaine synchronisation de l’appareil qui l’a émis."_s;
        return;
    }
    const QString annulation = recu->estAnnule()
        ? u"Reçu annulé le "_s + dateLisible(recu->annuleLe.value_or(QString()), m_zone)
            + (recu->motifAnnulation && !recu->motifAnnulation->trimmed().isEmpty()
                    ? u"\u202F: "_s + recu->motifAnnulation->trimmed()
                    : QString())
        : QString();
    // For a provisional code the cancellation is a detail under the verdict and only changes the
    // tone; for a final receipt it becomes the verdict itself.
    if (provisoire) {
        m_verdict = u"Paiement reçu par le serveur\u202F: reçu "_s + recu->numeroRecu;
        m_ton = recu->estAnnule() ? TonNs::Alerte : TonNs::Succes;
        if (!annulation.isEmpty())
            m_details << annulation;
    } else if (recu->estAnnule()) {
        m_verdict = annulation;
        m_ton = TonNs::Alerte;
    } else {
        m_verdict = u"Reçu authentique"_s;
        m_ton = TonNs::Succes;
    }
    // Each line joins only the parts present, so a receipt without a number reads "du ..." and a
    // line with no part at all is left out.
    QStringList recuDate;
    if (!recu->numeroRecu.isEmpty())
        recuDate << u"Reçu "_s + recu->numeroRecu;
    if (!recu->date.isEmpty())
        recuDate << u"du "_s + dateLisible(recu->date, m_zone);
    if (!recuDate.isEmpty())
        m_details << recuDate.join(u' ');
    QStringList argent;
    if (recu->montant)
        argent << money_format::formatMontant(*recu->montant, m_devise());
    if (!recu->mode.isEmpty())
        argent << libelleModePaiement(recu->mode);
    if (!argent.isEmpty())
        m_details << argent.join(u" · "_s);
    QStringList eleve;
    if (!recu->eleve.isEmpty())
        eleve << recu->eleve;
    if (!recu->classe.isEmpty())
        eleve << recu->classe;
    if (!eleve.isEmpty())
        m_details << eleve.join(u" · "_s);
}
