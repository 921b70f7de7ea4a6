/*
 * Turns raw request bytes into checked JSON values and builds the answers and refusals sent back.
 * A body passes the size limit, a scan of its raw control characters, Qt's parser and then,
 * through jsonBody(), a walk over the decoded texts. BodyReader then reads single fields,
 * gathering refusals by key until verifier() throws them together. Refusals are ApiException
 * values carrying a status, a code and a message.
 */
#include "http/http.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

using namespace Qt::StringLiterals;

namespace velaro::server {

ApiException::ApiException(int status, QString code, QString message, QJsonObject details)
    : m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{ }

ApiException ApiException::validation(const QString &message, const QJsonObject &details)
{
    return ApiException(422, u"VALIDATION_ERROR"_s,
        message.isEmpty() ? u"Certaines informations saisies sont invalides."_s : message, details);
}

ApiException ApiException::badRequest(const QString &message)
{
    // Shares its code with validation(); only the status, 400 against 422, tells a malformed
    // request from refused fields.
    return ApiException(400, u"VALIDATION_ERROR"_s, message);
}

ApiException ApiException::nonAuthentifie(const QString &message)
{
    return ApiException(401, u"NON_AUTHENTIFIE"_s,
        message.isEmpty() ? u"Votre session a expiré. Veuillez vous reconnecter."_s : message);
}

ApiException ApiException::accesRefuse(const QString &message)
{
    return ApiException(403, u"ACCES_REFUSE"_s,
        message.isEmpty() ? u"Vous n’avez pas les droits pour effectuer cette action."_s : message);
}

ApiException ApiException::introuvable(const QString &message)
{
    return ApiException(
        404, u"RESSOURCE_INTROUVABLE"_s, message.isEmpty() ? u"Ressource introuvable."_s : message);
}

ApiException ApiException::conflit(const QString &code, const QString &message, const QJsonObject &details)
{
    return ApiException(409, code, message, details);
}

QByteArray Request::header(const QByteArray &name) const
{
    // The first header of that name wins, whatever its case; with no match the result is an empty
    // array.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString Request::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject Request::jsonBodyNonVerifie() const
{
    // A body of nothing but whitespace counts as empty too.
    if (rawBody.trimmed().isEmpty())
        return {};
    // The size is checked before the scan and the parse, so neither works through an oversized
    // body.
    if (rawBody.size() > kTailleMaxCorps)
        throw corpsTropGrand();
    QJsonParseError error;
    // When the scan fails the parser is not run and error keeps its initial NoError; the empty
    // document is then refused because it is not an object.
    const QJsonDocument doc
        = controlesJsonValides(rawBody) ? QJsonDocument::fromJson(rawBody, &error) : QJsonDocument();
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiException::badRequest(u"Le corps de la requête doit être un objet JSON valide."_s);
    return doc.object();
}

QJsonObject Request::jsonBody() const
{
    QJsonObject body = jsonBodyNonVerifie();
    verifierTextes(body);
    return body;
}

namespace {

// Compares the path exactly, after cutting the query: "/api/v1/etablissement/logo?v=2" matches,
// while a trailing slash does not and gets the ordinary limit.
bool estCheminLogo(QByteArrayView cible)
{
    const qsizetype q = cible.indexOf('?');
    const QByteArrayView chemin = q < 0 ? cible : cible.first(q);
    return chemin == QByteArrayView(kCheminLogo.data(), kCheminLogo.size());
}

} // namespace

qint64 tailleMaxCorps(QByteArrayView cible)
{
    return estCheminLogo(cible) ? kTailleMaxCorpsLogo : kTailleMaxCorps;
}

ApiException logoTropGrand()
{
    return ApiException(413, u"LOGO_TROP_GRAND"_s, u"Le logo dépasse 2 Mo."_s,
        QJsonObject { { u"taille_max"_s, kTailleMaxLogo } });
}

ApiException corpsTropGrand(QByteArrayView cible)
{
    if (estCheminLogo(cible))
        return logoTropGrand();

    return ApiException(413, u"REQUETE_TROP_GRANDE"_s,
        u"La requête dépasse la taille autorisée (%1 Mio au plus)."_s.arg(kTailleMaxCorps / (1024 * 1024)),
        QJsonObject { { u"taille_max"_s, kTailleMaxCorps } });
}

bool controlesJsonValides(QByteArrayView json)
{
    // Two flags suffice: inside a string or not, and whether the previous character was an
    // unpaired backslash. In "a\"b" the backslash sets echappe, the next quote only clears it, and
    // the last quote closes the string.
    bool dansTexte = false;
    bool echappe = false;
    for (const char c : json) {
        const auto u = static_cast<unsigned char>(c);
        if (dansTexte) {
            // Tested before the escape state, so a raw control byte is refused even right after a
            // backslash.
            if (u < 0x20)
                return false;
            if (echappe)
                echappe = false;
            else if (c == '\\')
                echappe = true;
            else if (c == '"')
                dansTexte = false;
        } else if (c == '"') {
            dansTexte = true;
        } else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

bool texteSain(QStringView texte)
{
    for (const QChar c : texte) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
            return false;
    }
    return true;
}

void verifierTextes(const QJsonValue &valeur, const QString &chemin)
{
    // Always throws, so the walk stops at the first bad text. An empty path, meaning the root, is
    // reported as "corps".
    const auto refuser = [](const QString &ou) {
        const QString champ = ou.isEmpty() ? u"corps"_s : ou;
        throw ApiException::validation(
            u"Le texte du champ «\u202F%1\u202F» contient des caractères de contrôle non autorisés."_s.arg(champ),
            QJsonObject { { u"champs"_s,
                QJsonObject { { champ, u"Caractères de contrôle non autorisés."_s } } } });
    };
    if (valeur.isString()) {
        if (!texteSain(valeur.toString()))
            refuser(chemin);
    } else if (valeur.isArray()) {
        const QJsonArray tableau = valeur.toArray();
        // The path grows with the descent: key "mutations", element 0, then key "payload" gives
        // "mutations[0].payload".
        for (qsizetype i = 0; i < tableau.size(); ++i)
            verifierTextes(tableau.at(i), chemin + u'[' + QString::number(i) + u']');
    } else if (valeur.isObject()) {
        const QJsonObject objet = valeur.toObject();
        for (auto it = objet.begin(); it != objet.end(); ++it) {
            const QString ici = chemin.isEmpty() ? it.key() : chemin + u'.' + it.key();
            // A bad key is reported under its parent's path, since its own path would repeat the
            // control character in the answer.
            if (!texteSain(it.key()))
                refuser(chemin);
            verifierTextes(it.value(), ici);
        }
    }
}

Response Response::json(const QJsonObject &object, int status)
{
    Response r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::json(const QJsonArray &array, int status)
{
    Response r;
    r.status = status;
    r.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return r;
}

Response Response::bytes(const QByteArray &data, const QByteArray &contentType, const QString &fileName)
{
    Response r;
    r.body = data;
    r.contentType = contentType;
    if (!fileName.isEmpty()) {
        QString safe = fileName;
        // Quotes and backslashes would break the quoted file name, and line breaks would end the
        // header line and begin another.
        safe.remove(u'"').remove(u'\\').remove(u'\r').remove(u'\n');
        r.headers.append({ "Content-Disposition", u"attachment; filename=\"%1\""_s.arg(safe).toUtf8() });
    }
    return r;
}

Response Response::noContent()
{
    Response r;
    r.status = 204;
    // A 204 carries no body, so the default JSON content type is removed.
    r.contentType.clear();
    return r;
}

QString BodyReader::texte(const QString &key, const QString &label, bool required, int maxLength)
{
    const QJsonValue v = m_body.value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            erreur(key, u"%1 est obligatoire."_s.arg(label));
        return {};
    }
    if (!v.isString()) {
        erreur(key, u"%1 doit être un texte."_s.arg(label));
        return {};
    }
    // Trimming comes first, so a required text of spaces only is refused and outer spaces do not
    // count towards maxLength. A text that is too long is still returned; the refusal takes effect
    // only when the caller reaches verifier().
    const QString s = v.toString().trimmed();
    if (required && s.isEmpty())
        erreur(key, u"%1 est obligatoire."_s.arg(label));
    else if (s.size() > maxLength)
        erreur(key, u"%1 ne doit pas dépasser %2 caractères."_s.arg(label).arg(maxLength));
    return s;
}

std::optional<QString> BodyReader::texteOptionnel(const QString &key, const QString &label, int maxLength)
{
    // Nothing also stands for a value of the wrong type, but that case leaves an error recorded,
    // unlike an absent, null or blank one.
    const QString s = texte(key, label, false, maxLength);
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

std::optional<qint64> BodyReader::entier(const QString &key, const QString &label, bool required)
{
    const QJsonValue v = m_body.value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            erreur(key, u"%1 est obligatoire."_s.arg(label));
        return std::nullopt;
    }
    if (!v.isDouble()) {
        erreur(key, u"%1 doit être un nombre entier."_s.arg(label));
        return std::nullopt;
    }
    // JSON has a single number type, so 3.0 is accepted as 3 while 2.5 fails the trunc comparison.
    // The bound of 9.0e15 lies below 2^53, where a double still holds every whole number exactly.
    const double d = v.toDouble();
    // The range first: converting an out-of-range double (1e300) to an integer is undefined.
    if (!(d >= -9.0e15 && d <= 9.0e15) || d != std::trunc(d)) {
        erreur(key, u"%1 doit être un nombre entier."_s.arg(label));
        return std::nullopt;
    }
    return v.toInteger();
}

bool BodyReader::booleen(const QString &key, bool defaultValue)
{
    const QJsonValue v = m_body.value(key);
    if (v.isUndefined() || v.isNull())
        return defaultValue;
    // No conversion is made: 1 or "true" is refused, and the default is returned so that reading
    // can go on.
    if (!v.isBool()) {
        erreur(key, u"Ce champ doit valoir vrai ou faux."_s);
        return defaultValue;
    }
    return v.toBool();
}

QString BodyReader::date(const QString &key, const QString &label, bool required)
{
    // A text longer than ten characters first gets the length message, which the date message
    // below replaces, as a key keeps only its last error.
    const QString s = texte(key, label, required, 10);
    if (s.isEmpty())
        return {};
    const QDate d = QDate::fromString(s, Qt::ISODate);
    // The length test refuses ISO forms that carry more than the day; an impossible day such as
    // 2023-02-30 is already invalid.
    if (!d.isValid() || s.size() != 10) {
        erreur(key, u"%1 doit être une date valide (AAAA-MM-JJ)."_s.arg(label));
        return {};
    }
    return s;
}

void BodyReader::verifier(const QString &message) const
{
    if (!m_errors.isEmpty()) {
        QString msg = message;
        // A lone refusal becomes the main message; with several and no message given, validation()
        // supplies its general sentence.
        if (msg.isEmpty() && m_errors.size() == 1)
            msg = m_errors.begin().value().toString();
        throw ApiException::validation(msg, QJsonObject { { u"champs"_s, m_errors } });
    }
}

} // namespace velaro::server
