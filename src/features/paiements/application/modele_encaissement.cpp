/*
 * Holds the state of one payment dialog, from the typed text to the collected payment. A new
 * amount or line starts a timer that leads to _rafraichirApercu, which asks for a preview.
 * Collecting takes two steps: demanderEncaissement validates and opens the confirmation, then
 * confirmer launches _encaisser. Amounts are not stored but parsed from the text whenever needed.
 * m_compteurApercu marks preview answers that came too late, and m_ferme stops new work, though a
 * collection already sent still reports its result.
 */
#include "features/paiements/application/modele_encaissement.h"

#include "common/money_format.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_facade.h"
#include "core/utils/run_detached.h"
#include "shared/components/ton.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;
using namespace money_format;

namespace {

const QString messageMontantInvalide = u"Le montant doit être supérieur à 0."_s;
const QString messageRemisInsuffisant
    = u"Le montant remis doit être supérieur ou égal au montant encaissé."_s;

// Turns a sum of 0 or less into "nothing to propose", which suggestions then leaves out.
std::optional<qint64> auMoinsUn(qint64 montant)
{
    return montant >= 1 ? std::optional<qint64>(montant) : std::nullopt;
}

} // namespace

// The payment id is made once per dialog, so a new attempt after a failure carries the same id as
// the first rather than looking like another payment.
ModeleEncaissement::ModeleEncaissement(
    const EleveDetail &detail, QString devise, Apercu apercu, Encaisser encaisser, QObject *parent)
    : QObject(parent)
    , m_detail(detail)
    , m_devise(std::move(devise))
    , m_apercuFn(std::move(apercu))
    , m_encaisserFn(std::move(encaisser))
    , m_paiementId(OfflineFacade::newId())
{
    // Each start() restarts the delay, so typing "1", "15", "150" quickly leads to one request,
    // for 150.
    m_minuterie.setSingleShot(true);
    m_minuterie.setInterval(delaiApercuParDefaut);
    // With `this` as context, the connection ends with the model.
    connect(
        &m_minuterie, &QTimer::timeout, this, [this] { velaro::lancerSansAttendre(_rafraichirApercu()); });
}

ModeleEncaissement::~ModeleEncaissement() = default;

// ---- fixed values ----

std::optional<qint64> ModeleEncaissement::montantInscription(const EleveDetail &detail)
{
    qint64 somme = 0;
    for (const EcheanceSituation &e : detail.echeancier()) {
        // Settled instalments add nothing: remainders of 15 000 and 0 give 15 000. When none is
        // open the sum stays 0 and no amount comes out.
        if (e.type() == u"INSCRIPTION"_s && e.reste() > 0)
            somme += e.reste();
    }
    return auMoinsUn(somme);
}

std::optional<qint64> ModeleEncaissement::montantEchu(const EleveDetail &detail)
{
    qint64 somme = 0;
    for (const EcheanceSituation &e : detail.echeancier()) {
        // The state alone decides here, whatever the fee type.
        if (e.etat() == EtatEcheance::echue)
            somme += e.reste();
    }
    return auMoinsUn(somme);
}

std::optional<qint64> ModeleEncaissement::montantTotal(const EleveDetail &detail)
{
    return auMoinsUn(detail.resteAPayer());
}

QString ModeleEncaissement::_fmt(qint64 montant) const
{
    return formatMontant(montant, m_devise);
}

QString ModeleEncaissement::nomEleve() const
{
    return m_detail.eleve().prenom() + u' ' + m_detail.eleve().nom();
}

QString ModeleEncaissement::sousTitre() const
{
    const QString classe = m_detail.classeNom().value_or(QString());
    return classe.isEmpty() ? nomEleve() : QString(nomEleve() + u" · "_s + classe);
}

// Overpayment is tested first: an overpaid account with nothing left to pay would otherwise read
// as merely up to date. banniereTon and banniereIcone test in the same order, and the three have
// to stay in step.
QString ModeleEncaissement::banniereTexte() const
{
    if (m_detail.tropPercu() > 0)
        return u"Trop-perçu actuel\u202F: "_s + _fmt(m_detail.tropPercu());
    if (m_detail.resteAPayer() < 1)
        return u"Compte à jour."_s;
    return u"Reste à payer\u202F: "_s + _fmt(m_detail.resteAPayer());
}

int ModeleEncaissement::banniereTon() const
{
    if (m_detail.tropPercu() > 0)
        return TonNs::Alerte;
    return m_detail.resteAPayer() < 1 ? TonNs::Succes : TonNs::Primaire;
}

QString ModeleEncaissement::banniereIcone() const
{
    if (m_detail.tropPercu() > 0)
        return u"info_outline"_s;
    return m_detail.resteAPayer() < 1 ? u"verified"_s : u"account_balance_wallet"_s;
}

// Lists the lines that still have something to pay, after a first "automatic" row whose value is
// empty. With no open line the list is empty, without even that row. m_ligneIndex counts in this
// list and not in the student's lines: for remainders 0, 5 000 and 2 000, index 2 is the third
// line.
QVariantList ModeleEncaissement::choixLignes() const
{
    QVariantList choix;
    for (const SituationLigneFacturation &l : m_detail.lignes()) {
        if (l.reste() > 0)
            choix.append(
                QVariantMap { { u"texte"_s, QString(l.libelle() + u" · reste "_s + _fmt(l.reste())) },
                    { u"valeur"_s, l.ligneId() } });
    }
    if (!choix.isEmpty())
        choix.prepend(QVariantMap {
            { u"texte"_s, u"Automatique (ordre d’imputation)"_s }, { u"valeur"_s, QString() } });
    return choix;
}

QVariantList ModeleEncaissement::suggestions() const
{
    QVariantList out;
    // Absent amounts are skipped, so positions shift: with no registration fee due but something
    // overdue, index 0 is "Échu".
    const auto ajouter = [&](const QString &libelle, std::optional<qint64> montant) {
        if (montant)
            out.append(QVariantMap {
                { u"texte"_s, QString(libelle + u" · "_s + _fmt(*montant)) }, { u"montant"_s, *montant } });
    };
    ajouter(u"Inscription"_s, montantInscription(m_detail));
    ajouter(u"Échu"_s, montantEchu(m_detail));
    ajouter(u"Solde total"_s, montantTotal(m_detail));
    return out;
}

// setModeIndex casts a position in this list straight to ModePaiement, so the order has to match
// the enumerators' numeric values.
QStringList ModeleEncaissement::modes() const
{
    QStringList out;
    for (ModePaiement m :
        { ModePaiement::especes, ModePaiement::mobileMoney, ModePaiement::virement, ModePaiement::cheque })
        out << modePaiementLibelle(m);
    return out;
}

// ---- input ----

void ModeleEncaissement::setTexteMontant(const QString &texte)
{
    // An unchanged text must not restart the delay or signal again.
    if (texte == m_texteMontant)
        return;
    m_texteMontant = texte;
    emit saisieChanged();
    const std::optional<qint64> m = montant();
    if (!m || *m <= 0) {
        // No amount: the panel empties now, and an answer still in flight is outdated.
        m_minuterie.stop();
        ++m_compteurApercu;
        _setApercu(std::nullopt);
        _setApercuOccupe(false);
        return;
    }
    // The preview on display is not cleared here, which avoids an empty panel between two
    // keystrokes.
    _planifierApercu();
}

void ModeleEncaissement::setTexteRemis(const QString &texte)
{
    if (texte == m_texteRemis)
        return;
    m_texteRemis = texte;
    emit saisieChanged();
}

void ModeleEncaissement::setReference(const QString &texte)
{
    if (texte == m_reference)
        return;
    m_reference = texte;
    emit saisieChanged();
}

void ModeleEncaissement::setModeIndex(int index)
{
    // An index out of range, such as -1 for no selection, falls back to cash. The upper bound
    // relies on `cheque` being the last enumerator.
    const ModePaiement mode
        = index >= 0 && index <= int(ModePaiement::cheque) ? ModePaiement(index) : ModePaiement::especes;
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The change only means something for cash.
    if (m_mode != ModePaiement::especes)
        m_texteRemis.clear();
    emit saisieChanged();
}

void ModeleEncaissement::setLigneIndex(int index)
{
    // When no line is open the list has size 0, so every index is refused.
    if (index == m_ligneIndex || index < 0 || index >= choixLignes().size())
        return;
    m_ligneIndex = index;
    emit saisieChanged();
    _planifierApercu();
}

// Gives the line the payment is aimed at, or nothing to leave the allocation automatic.
std::optional<QString> ModeleEncaissement::_ligneCiblee() const
{
    if (m_ligneIndex <= 0)
        return std::nullopt;
    // value() returns an invalid QVariant for a row that does not exist, which becomes an empty
    // text and so also means automatic.
    const QString id = choixLignes().value(m_ligneIndex).toMap().value(u"valeur"_s).toString();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

std::optional<qint64> ModeleEncaissement::montant() const
{
    return parseMontant(m_texteMontant);
}

std::optional<qint64> ModeleEncaissement::montantRemis() const
{
    return parseMontant(m_texteRemis);
}

// The change to give back: 10 000 handed over for 7 500 gives 2 500, and the exact sum gives 0.
// Nothing comes out when either text cannot be read or the sum handed over is too small.
std::optional<qint64> ModeleEncaissement::monnaie() const
{
    const std::optional<qint64> m = montant();
    const std::optional<qint64> r = montantRemis();
    if (!m || !r || *r < *m)
        return std::nullopt;
    return *r - *m;
}

QString ModeleEncaissement::texteMonnaie() const
{
    // Change of 0 shows no text, and neither does any mode other than cash.
    const std::optional<qint64> rendu = especes() ? monnaie() : std::nullopt;
    return rendu && *rendu > 0 ? QString(u"Monnaie à rendre\u202F: "_s + _fmt(*rendu)) : QString();
}

// ---- preview ----

void ModeleEncaissement::_planifierApercu()
{
    if (!m_ferme)
        m_minuterie.start();
}

// `index` is a position in the list suggestions returns, rebuilt here from the same situation.
void ModeleEncaissement::choisirSuggestion(int index)
{
    const QVariantList liste = suggestions();
    if (index < 0 || index >= liste.size())
        return;
    // The text is set directly, not through setTexteMontant, because a chosen amount is complete
    // and its preview need not wait for the delay.
    m_texteMontant = formatNombre(liste.at(index).toMap().value(u"montant"_s).toLongLong());
    emit saisieChanged();
    m_minuterie.stop();
    velaro::lancerSansAttendre(_rafraichirApercu());
}

// Fetches the preview for the present amount and line. It is reached from the timer or from
// choisirSuggestion, and stops the timer first so that a pending tick does not send the same
// request again.
QCoro::Task<> ModeleEncaissement::_rafraichirApercu()
{
    m_minuterie.stop();
    const std::optional<qint64> m = montant();
    if (m_ferme)
        co_return;
    if (!m || *m <= 0) {
        // Also outdates a request in flight: its late answer must not fill the panel.
        ++m_compteurApercu;
        _setApercu(std::nullopt);
        _setApercuOccupe(false);
        co_return;
    }
    // If request 4 is in flight when request 5 starts, answer 4 finds the counter at 5 and
    // returns. It leaves the busy flag up, since request 5 is still running and will lower it.
    const int numero = ++m_compteurApercu;
    _setApercuOccupe(true);
    QPointer<ModeleEncaissement> self(this);
    std::optional<PaiementPreview> reponse;
    QString echec;
    try {
        reponse = co_await m_apercuFn(m_detail.inscription().id(), _ligneCiblee(), *m);
    } catch (...) {
        echec = _messageErreur(std::current_exception());
    }
    // `self` has to be tested first: the other two conditions read members.
    if (!self || m_ferme || numero != m_compteurApercu)
        co_return;
    // On failure `reponse` is empty, so the panel clears and the error shows; a success also wipes
    // an earlier error.
    _setApercu(reponse);
    _setErreur(reponse ? QString() : echec);
    _setApercuOccupe(false);
}

// Shows a preview read from JSON text without asking the server. A malformed one raises a QML
// error and leaves the present preview as it is.
void ModeleEncaissement::montrerApercu(const QString &json)
{
    std::optional<PaiementPreview> apercu;
    try {
        apercu = PaiementPreview::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    } catch (const JsonReadError &erreur) {
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(erreur.message());
        return;
    }
    m_minuterie.stop();
    // Outdates any request in flight, whose answer would otherwise replace this preview.
    ++m_compteurApercu;
    _setApercu(std::move(apercu));
    _setApercuOccupe(false);
}

void ModeleEncaissement::_setApercu(std::optional<PaiementPreview> apercu)
{
    // Compares the whole previews, so an identical answer does not make the panel rebuild.
    if (apercu == m_apercu)
        return;
    m_apercu = std::move(apercu);
    emit apercuChanged();
}

void ModeleEncaissement::_setApercuOccupe(bool occupe)
{
    if (occupe == m_apercuOccupe)
        return;
    m_apercuOccupe = occupe;
    // The busy flag shares the preview's signal, so a listener may be called twice for one answer.
    emit apercuChanged();
}

bool ModeleEncaissement::apercuDiffere() const
{
    // A payment above 0 on an account with anything open is always allocated somewhere by the server;
    // no allocation at all is the answer given without it.
    return m_apercu && m_apercu->imputations().isEmpty();
}

QVariantList ModeleEncaissement::apercuLignes() const
{
    QVariantList out;
    if (!m_apercu)
        return out;
    for (const ImputationLigne &i : m_apercu->imputations())
        out.append(
            QVariantMap { { u"libelle"_s, i.echeanceLibelle() }, { u"montant"_s, _fmt(i.montantImpute()) } });
    return out;
}

QString ModeleEncaissement::apercuReste() const
{
    return m_apercu ? _fmt(m_apercu->resteAPayer()) : QString();
}

int ModeleEncaissement::apercuResteTon() const
{
    // Without a preview the tone is Danger as well, but apercuReste is then empty.
    return m_apercu && m_apercu->resteAPayer() < 1 ? TonNs::Succes : TonNs::Danger;
}

QString ModeleEncaissement::apercuTropPercu() const
{
    if (!m_apercu || m_apercu->tropPercu() < 1)
        return QString();
    return u"Compte soldé · trop-perçu de "_s + _fmt(m_apercu->tropPercu());
}

// ---- collection ----

void ModeleEncaissement::_setErreur(const QString &erreur)
{
    if (erreur == m_erreur)
        return;
    m_erreur = erreur;
    emit erreurChanged();
}

void ModeleEncaissement::_setEncaissement(bool encaissement)
{
    if (encaissement == m_encaissement)
        return;
    m_encaissement = encaissement;
    emit encaissementChanged();
}

// Checks the input and opens the confirmation; true means the caller may show it. Refusals over
// amounts leave a message in m_erreur, while a call made during a collection, an open confirmation
// or after closing is refused silently.
bool ModeleEncaissement::demanderEncaissement()
{
    if (m_encaissement || m_confirmationOuverte || m_ferme)
        return false;
    const std::optional<qint64> m = montant();
    if (!m || *m < 1) {
        _setErreur(messageMontantInvalide);
        return false;
    }
    const std::optional<qint64> r = montantRemis();
    // The sum handed over is optional: an empty or unreadable text passes. For cash, 5 000 handed
    // over for 7 500 is refused.
    if (especes() && r && *r < *m) {
        _setErreur(messageRemisInsuffisant);
        return false;
    }
    // The server takes no payment when no instalment is open: say so now rather than after a
    // confirmation, with the figure.
    if (m_detail.resteAPayer() < 1) {
        _setErreur(u"Rien à encaisser : cet élève ne doit plus rien (reste à payer : "_s + _fmt(0)
            + u"). Un versement sans échéance à régler serait refusé."_s);
        return false;
    }
    m_confirmationOuverte = true;
    return true;
}

void ModeleEncaissement::annulerConfirmation()
{
    m_confirmationOuverte = false;
}

void ModeleEncaissement::confirmer()
{
    // Works only after demanderEncaissement returned true.
    if (!m_confirmationOuverte || m_encaissement || m_ferme)
        return;
    // Lowered before the launch, so a second click finds no open confirmation and cannot send the
    // payment twice.
    m_confirmationOuverte = false;
    _setEncaissement(true);
    _setErreur(QString());
    velaro::lancerSansAttendre(_encaisser());
}

// Sends the payment and reports either the result through `encaisse` or a message through
// m_erreur.
QCoro::Task<> ModeleEncaissement::_encaisser()
{
    QPointer<ModeleEncaissement> self(this);
    // The sum handed over goes along for cash only.
    const std::optional<qint64> remis = especes() ? montantRemis() : std::nullopt;
    const QString texteReference = m_reference.trimmed();
    // Every argument named before the co_await: GCC 12 destroys a temporary made by a conditional
    // operator inside a co_await expression twice (a double free of the reference's text).
    const std::optional<QString> reference
        = texteReference.isEmpty() ? std::nullopt : std::optional<QString>(texteReference);
    const std::optional<QString> ligne = _ligneCiblee();
    // Parsed again from the text; 0 stands only for unreadable text, which demanderEncaissement
    // refuses.
    const qint64 montantEncaisse = montant().value_or(0);
    std::optional<PaiementResult> resultat;
    QString echec;
    try {
        resultat = co_await m_encaisserFn(
            m_detail.inscription().id(), ligne, m_mode, montantEncaisse, remis, reference, m_paiementId);
    } catch (...) {
        echec = _messageErreur(std::current_exception());
    }
    // Unlike the preview, m_ferme is not tested here: a payment that went through is announced
    // even if the dialog was closed meanwhile.
    if (!self)
        co_return;
    // Lowered before the result is announced, so that handlers of `encaisse` find the model idle.
    _setEncaissement(false);
    if (resultat)
        emit encaisse(QVariant::fromValue(*resultat));
    else
        _setErreur(echec);
}

// Stops the timer and blocks new previews and collections. It cancels no request already sent.
void ModeleEncaissement::fermer()
{
    m_ferme = true;
    m_minuterie.stop();
    m_confirmationOuverte = false;
}

// Rethrows the exception to sort it by type. An ApiError gives its own message untouched, another
// std::exception its what() text, and anything else leaves the text empty and ends in the general
// sentence.
QString ModeleEncaissement::_messageErreur(std::exception_ptr echec)
{
    QString texte;
    try {
        std::rethrow_exception(echec);
    } catch (const ApiError &e) {
        return e.message();
    } catch (const std::exception &e) {
        texte = QString::fromUtf8(e.what());
    } catch (...) { }
    const qsizetype debut = texte.indexOf(u"Instance of "_s);
    // 12 is the length of "Instance of ", so "Instance of X" becomes "X".
    if (debut >= 0)
        texte.remove(debut, 12);
    return texte.trimmed().isEmpty() ? u"Une erreur est survenue."_s : texte;
}

// A warning only, which does not block the collection: with 20 000 left to pay and 25 000 typed,
// it announces 5 000 kept as overpayment. It stays empty when nothing is left to pay, a case
// demanderEncaissement refuses with its own message.
QString ModeleEncaissement::avertissementDepassement() const
{
    const std::optional<qint64> m = montant();
    const qint64 reste = m_detail.resteAPayer();
    if (!m || reste < 1 || *m <= reste)
        return QString();
    return u"Ce montant dépasse le reste à payer ("_s + _fmt(reste) + u") : "_s + _fmt(*m - reste)
        + u" seront gardés au compte de l’élève en trop-perçu."_s;
}

// ---- confirmation ----

QString ModeleEncaissement::confirmationMontant() const
{
    return _fmt(montant().value_or(0));
}

// Spells the amount in words, followed by the currency's name, as a second reading of the figure
// being confirmed.
QString ModeleEncaissement::confirmationLettres() const
{
    return montantEnLettres(montant().value_or(0)) + u' ' + libelleDevise(m_devise);
}

QStringList ModeleEncaissement::confirmationLignes() const
{
    QStringList lignes { QString(u"Élève\u202F: "_s + nomEleve()) };
    const QString classe = m_detail.classeNom().value_or(QString());
    // A student without a class gets no class row, so the number of rows varies.
    if (!classe.isEmpty())
        lignes << u"Classe\u202F: "_s + classe;
    lignes << u"Mode\u202F: "_s + modePaiementLibelle(m_mode);
    return lignes;
}

QString ModeleEncaissement::confirmationMonnaie() const
{
    // Empty when there is no change to give back, as texteMonnaie decides.
    return texteMonnaie();
}
