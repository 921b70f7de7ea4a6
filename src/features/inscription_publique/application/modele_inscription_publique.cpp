/*
 * Runs the verification question and the final submission of the registration form. chargerCaptcha
 * fetches a question; _creer sends the form with that question's id and answer, and after a
 * failure drops the question. Both suspend on the network, so once resumed they reach the object
 * through a QPointer, and m_generationCaptcha tells a current answer from an outdated one.
 */
#include "features/inscription_publique/application/modele_inscription_publique.h"

#include "core/network/api_error.h"
#include "core/utils/run_detached.h"
#include "features/inscription_publique/data/public_inscription_repository.h"

#include <QPointer>

#include <optional>

using namespace Qt::StringLiterals;

ModeleInscriptionPublique::ModeleInscriptionPublique(
    PublicInscriptionRepository &inscription, QDate aujourdhui, QObject *parent)
    : FormulaireNouvelleEcole(aujourdhui, u" · "_s, parent)
    , m_inscription(inscription)
{ }

QString ModeleInscriptionPublique::texteQuestion() const
{
    // A question already held stays on display while another is being fetched.
    if (!m_question.isEmpty())
        return m_question;
    return m_chargementCaptcha ? texteChargement
                               : u"Aucune question de vérification : demandez-en une avec « Nouvelle question »."_s;
}

void ModeleInscriptionPublique::setReponse(const QString &reponse)
{
    if (estFerme() || m_reponse == reponse)
        return;
    m_reponse = reponse;
    emit captchaChanged();
}

QString ModeleInscriptionPublique::messageSucces() const
{
    if (m_emailCree.isEmpty())
        return {};
    return u"Connectez-vous avec "_s + m_emailCree
        + u" pour configurer votre école (logo, classes, secrétaires)."_s;
}

void ModeleInscriptionPublique::ouvrir()
{
    velaro::lancerSansAttendre(chargerCaptcha());
}

void ModeleInscriptionPublique::nouvelleQuestion()
{
    if (estFerme() || occupe())
        return;
    // The busy test stands here and not in chargerCaptcha, because _creer calls that method while
    // the form is still busy.
    velaro::lancerSansAttendre(chargerCaptcha());
}

QCoro::Task<> ModeleInscriptionPublique::chargerCaptcha()
{
    if (estFerme())
        co_return;
    // With request 1 in flight, a second call raises the counter to 2; answer 1 then finds 1 != 2
    // and is dropped, leaving the loading flag to request 2.
    const quint64 generation = ++m_generationCaptcha;
    m_chargementCaptcha = true;
    emit captchaChanged();

    // The object may be destroyed during the wait, so the code after it goes through `self`.
    QPointer<ModeleInscriptionPublique> self(this);
    PublicInscriptionRepository &inscription = m_inscription;
    std::optional<CaptchaChallenge> captcha;
    QString erreur;
    try {
        captcha = co_await inscription.captcha();
    } catch (const ApiError &e) {
        erreur = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
        erreur = ApiError::erreurInattendue().message();
    }
    // A later request supersedes this one; a closed screen takes nothing.
    if (!self || self->estFerme() || generation != self->m_generationCaptcha)
        co_return;
    self->m_chargementCaptcha = false;
    if (captcha) {
        self->m_captchaId = captcha->captchaId;
        self->m_question = captcha->question;
        self->m_reponse.clear();
    } else {
        // The question stays as it was: it was never answered, so the server still holds it.
        self->_setErreur(erreur);
    }
    emit self->captchaChanged();
}

QCoro::Task<> ModeleInscriptionPublique::_creer()
{
    // An answer of blanks counts as none. The test comes before the busy flag is raised, so the
    // early return has nothing to undo.
    if (m_captchaId.isEmpty() || m_reponse.trimmed().isEmpty()) {
        _setErreur(messageSansReponse);
        co_return;
    }
    _setOccupe(true);
    _setErreur({});
    // Copied before the wait: edits made meanwhile do not alter what is sent.
    const Corps c = corps();
    const QString captchaId = m_captchaId;
    const QString reponse = m_reponse.trimmed();
    QPointer<ModeleInscriptionPublique> self(this);
    PublicInscriptionRepository &inscription = m_inscription;
    std::optional<ProvisionResult> resultat;
    std::optional<QString> refus;
    try {
        resultat = co_await inscription.inscrire(c.admin, c.annee, captchaId, reponse, c.etablissement);
    } catch (const ApiError &e) {
        refus = e.message();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    if (!self)
        co_return;
    if (self->estFerme()) {
        self->_setOccupe(false);
        co_return;
    }
    if (resultat) {
        self->_effacerMotDePasse();
        self->m_emailCree = resultat->email;
        emit self->creeChanged();
    } else {
        // Any attempt, right or wrong, used the question up on the server.
        self->_oublierCaptcha();
        // `refus` is set for an ApiError only. After any other exception no new question is
        // fetched, and the user has to ask for one.
        if (refus) {
            self->_setErreur(*refus);
            // The refusal is shown first: a successful reload leaves the message alone, a failed
            // one replaces it. The form stays busy until the reload ends.
            co_await self->chargerCaptcha();
            if (!self)
                co_return;
        } else {
            self->_setErreur(ApiError::erreurInattendue().message());
        }
    }
    self->_setOccupe(false);
}

void ModeleInscriptionPublique::_oublierCaptcha()
{
    // An answer to a request still in flight belongs to the question being dropped.
    ++m_generationCaptcha;
    m_captchaId.clear();
    m_question.clear();
    m_reponse.clear();
    // The outdated request returns without touching this flag, so it has to be lowered here.
    m_chargementCaptcha = false;
    emit captchaChanged();
}

void ModeleInscriptionPublique::_oublierSaisies()
{
    _oublierCaptcha();
}
