/*
 * Turns failures into errors that carry a code and a French message for the user.
 * fromHttpFailure() first looks for the server's own JSON error and fills a missing message from
 * messageForCode(); without such a body, it separates an unreachable server from everything else.
 * The remaining factories pair a fixed code with a fixed or given message. The user's message
 * stays apart from what(), whose text the constructor prepares from code and message.
 */
#include "core/network/api_error.h"

#include "core/network/http_failure.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Shared by the default constructor, erreurInattendue() and the last resort of fromHttpFailure().
const QString messageInattendu = u"Une erreur inattendue est survenue."_s;

} // namespace

ApiError::ApiError()
    : ApiError(erreurInconnueCode, messageInattendu)
{ }

// m_what is built from the members, since the parameters of the same name have been moved from by
// then. It must therefore stay declared after m_code and m_message, because members are
// initialised in declaration order. For the code CLASSE_PLEINE the result starts with
// "CLASSE_PLEINE: ".
ApiError::ApiError(QString code, QString message, QJsonObject details, std::optional<QString> requestId,
    std::optional<int> statusCode)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
    , m_requestId(std::move(requestId))
    , m_statusCode(statusCode)
    , m_what((m_code + u": "_s + m_message).toUtf8())
{ }

// Looks the code up exactly, case included.
QString ApiError::messageForCode(const std::optional<QString> &code)
{
    static const QHash<QString, QString> messages {
        { u"PAIEMENT_MONTANT_INVALIDE"_s, u"Le montant doit être supérieur à 0."_s },
        { u"PARENT_CONTACT_REQUIS"_s, u"Le nom et le téléphone du parent sont obligatoires."_s },
        { u"ECHEANCE_ORDRE_DUPLIQUE"_s, u"Cet ordre est déjà utilisé dans la classe."_s },
        { u"NON_AUTHENTIFIE"_s, u"Votre session a expiré. Veuillez vous reconnecter."_s },
        { u"ACCES_REFUSE"_s, u"Vous n’avez pas les droits pour effectuer cette action."_s },
        { u"TENANT_INTERDIT"_s, u"Accès interdit à cette ressource."_s },
        { u"ROLE_COMPTES_RESERVE_ADMIN"_s, u"Seul un administrateur peut gérer les comptes."_s },
        { u"RESSOURCE_INTROUVABLE"_s, u"Ressource introuvable."_s },
        { u"RECU_DUPLIQUE"_s, u"Conflit sur le numéro de reçu."_s },
        { u"ANNEE_ACTIVE_UNIQUE"_s, u"Une seule année scolaire peut être active."_s },
        { u"INSCRIPTION_DUPLIQUEE"_s, u"Cet élève est déjà inscrit pour cette année."_s },
        { u"CLASSE_PLEINE"_s, u"Cette classe est pleine. Confirmez pour ajouter en excédent."_s },
        { u"BAREME_VERROUILLE"_s,
            u"Ce barème a déjà des paiements\u202F; certaines périodes ne peuvent pas être supprimées."_s },
        { u"IMPUTATION_IMPOSSIBLE"_s, u"Aucune échéance à imputer."_s },
        { u"IDENTIFIANTS_INVALIDES"_s, u"Identifiant ou mot de passe incorrect."_s },
        { u"VALIDATION_ERROR"_s, u"Certaines informations saisies sont invalides."_s },
        // The server's other codes: its own message comes first; these stand when it sends none.
        { u"TROP_DE_TENTATIVES"_s, u"Trop de tentatives. Réessayez dans quelques minutes."_s },
        { u"TROP_DE_DEMANDES"_s, u"Trop de demandes. Réessayez dans quelques minutes."_s },
        { u"COMPTE_DESACTIVE"_s, u"Ce compte est désactivé."_s },
        { u"AUCUN_ETABLISSEMENT"_s, u"Ce compte n’est rattaché à aucun établissement actif."_s },
        { u"MOT_DE_PASSE_INCORRECT"_s, u"L’ancien mot de passe est incorrect."_s },
        { u"CHANGEMENT_MDP_REQUIS"_s, u"Vous devez changer votre mot de passe avant de continuer."_s },
        { u"ETABLISSEMENT_NON_CHOISI"_s, u"Choisissez d’abord un établissement."_s },
        { u"ETABLISSEMENT_SUSPENDU"_s, u"Cet établissement est suspendu. Contactez VELARO."_s },
        { u"CLASSE_DUPLIQUEE"_s, u"Une classe porte déjà ce nom pour cette année."_s },
        { u"CLASSE_NON_VIDE"_s, u"Impossible de supprimer une classe qui a des élèves inscrits."_s },
        { u"IDENTIFIANT_DEJA_UTILISE"_s, u"Cet identifiant est déjà utilisé."_s },
        { u"ELEVE_A_DES_PAIEMENTS"_s,
            u"Impossible de supprimer un élève qui a des paiements : sortez-le plutôt de l’année."_s },
        { u"INSCRIPTION_INTROUVABLE"_s, u"Cet élève n’a pas d’inscription en cours pour l’année active."_s },
        { u"INSCRIPTION_SORTIE"_s, u"L’élève est sorti de l’année : ses frais optionnels ne peuvent plus changer."_s },
        { u"LIGNE_DUPLIQUEE"_s, u"Une ligne de facturation active porte déjà ce libellé pour cette année."_s },
        { u"LIGNE_ARCHIVEE"_s, u"Cette ligne de facturation est archivée."_s },
        { u"SOUSCRIPTION_EXISTANTE"_s, u"L’élève est déjà souscrit à cette ligne."_s },
        { u"SOUSCRIPTION_DEJA_ACTIVE"_s, u"Cette souscription est déjà en cours."_s },
        { u"SOUSCRIPTION_DEJA_RESILIEE"_s, u"Cette souscription est déjà résiliée."_s },
        { u"PAIEMENT_DEJA_ANNULE"_s, u"Ce paiement est déjà annulé."_s },
        { u"EMAIL_EXISTANT"_s, u"Un compte existe déjà avec cette adresse e-mail."_s },
        { u"PROPRE_COMPTE"_s, u"Cette action n’est pas possible sur votre propre compte."_s },
        { u"LOGO_TROP_GRAND"_s, u"Le logo dépasse 2 Mo."_s },
        { u"REQUETE_TROP_GRANDE"_s, u"La requête dépasse la taille autorisée."_s },
        { u"CAPTCHA_INVALIDE"_s, u"Réponse de vérification incorrecte."_s },
        { u"METHODE_NON_AUTORISEE"_s, u"Méthode non autorisée pour cette adresse."_s },
        { u"ERREUR_INTERNE"_s, u"Une erreur interne est survenue."_s },
        { u"CAISSE_VIDE"_s, u"Aucun paiement à clôturer depuis la dernière clôture."_s },
        { u"RECU_INCONNU"_s, u"Reçu inconnu."_s },
        { u"RECU_PROVISOIRE_NON_RECU"_s, u"Ce paiement n’est pas encore parvenu au serveur."_s },
    };
    // A missing code and an unlisted one end in the same general sentence, so a code new to this
    // table still gives the user something to read.
    if (code) {
        const auto it = messages.constFind(*code);
        if (it != messages.constEnd())
            return *it;
    }
    return u"Une erreur est survenue."_s;
}

// For example, a 409 with {"code": "CLASSE_PLEINE", "message": " "} gives the code CLASSE_PLEINE,
// the table's sentence about the full class, empty details, no request id and status 409.
ApiError ApiError::fromHttpFailure(const HttpFailure &failure)
{
    const auto &response = failure.response();
    // Only the presence of the key counts: with "code": null this branch is still taken, the code
    // becomes erreurInconnueCode and the server's message and request id are kept. A JSON object
    // without the key is judged by the kind of failure instead.
    if (response && response->body.isObject() && response->body.object().contains(u"code"_s)) {
        const QJsonObject body = response->body.object();
        // A code that is not a text, or a blank one, is as useless as a null one; so is a blank
        // message (the user would read nothing).
        const auto texte = [](const QJsonValue &v) {
            // Trimming serves the test only; an accepted text keeps its surrounding spaces.
            return v.isString() && !v.toString().trimmed().isEmpty() ? std::optional<QString>(v.toString())
                                                                     : std::nullopt;
        };
        const std::optional<QString> code = texte(body.value(u"code"_s));
        // With neither a usable message nor a usable code, this yields the general sentence of
        // messageForCode(), not messageInattendu.
        const QString message = texte(body.value(u"message"_s)).value_or(messageForCode(code));
        const QJsonValue detailsValue = body.value(u"details"_s);
        const QJsonValue requestIdValue = body.value(u"request_id"_s);
        // Details or a request id of the wrong JSON type are dropped without losing the rest of
        // the error.
        return ApiError(code.value_or(erreurInconnueCode), message,
            detailsValue.isObject() ? detailsValue.toObject() : QJsonObject {},
            requestIdValue.isString() ? std::optional<QString>(requestIdValue.toString()) : std::nullopt,
            response->statusCode);
    }
    // A receive time-out is left out on purpose of this test: the request had already been sent,
    // so saying that the server cannot be reached would not fit. It ends in the unexpected error
    // below.
    if (failure.kind() == HttpFailure::Kind::ConnectionError
        || failure.kind() == HttpFailure::Kind::ConnectionTimeout)
        return connexionImpossible();
    // A 502 with an HTML page from a proxy ends here: the text is general, but the status is
    // passed on for callers that look at it.
    return ApiError(erreurInconnueCode, messageInattendu, {}, std::nullopt, failure.statusCode());
}

// Carries neither a status nor a request id, as no complete answer came back to take them from.
ApiError ApiError::connexionImpossible()
{
    return ApiError(
        connexionImpossibleCode, u"Impossible de contacter le serveur. Vérifiez votre connexion."_s);
}

ApiError ApiError::sessionExpiree()
{
    return ApiError(nonAuthentifieCode, u"Session expirée."_s);
}

// The caller's message is used as given; the table in messageForCode() is not consulted, here or
// in validation().
ApiError ApiError::offline(const QString &message)
{
    return ApiError(offlineCode, message);
}

ApiError ApiError::validation(const QString &message)
{
    return ApiError(validationErrorCode, message);
}

// Equal to a default-constructed ApiError, with a name that shows the intent where it is called.
ApiError ApiError::erreurInattendue()
{
    return ApiError(erreurInconnueCode, messageInattendu);
}

ApiError ApiError::erreurLocale()
{
    return ApiError(erreurLocaleCode, u"Les données de ce poste n’ont pas pu être lues ou enregistrées."_s);
}

// The pointer leads into m_what, so it is valid only while this error exists. Preparing the text
// in the constructor leaves nothing to allocate here, which noexcept needs.
const char *ApiError::what() const noexcept
{
    return m_what.constData();
}

// m_what is left out because it follows from the code and the message.
bool ApiError::operator==(const ApiError &other) const
{
    return m_code == other.m_code && m_message == other.m_message && m_details == other.m_details
        && m_requestId == other.m_requestId && m_statusCode == other.m_statusCode;
}
