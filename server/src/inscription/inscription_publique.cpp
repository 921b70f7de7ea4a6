/*
 * Lets a school sign up without an account, in two steps joined by a row of the captchas table.
 * The first request stores the sum of two random numbers and sends back its id and the question;
 * the second deletes that row, compares the answer and, if it is right, has the school provisioned
 * inside a savepoint. A limiter shared through the services is asked for the address's waiting
 * time first, and is told of the refusals that follow.
 */
#include "inscription/inscription_publique.h"

#include "auth/auth.h"
#include "http/router.h"
#include "plateforme/provision.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

constexpr qint64 kDureeCaptchaMs = 5 * 60 * 1000;
// Unanswered questions kept per address and in all: past these, the oldest go first, then none is given.
constexpr qint64 kCaptchasParAdresse = 20;
constexpr qint64 kCaptchasMax = 100000;

qint64 nowMs(const Services &s)
{
    return s.maintenant().toMSecsSinceEpoch();
}

ApiException captchaInvalide()
{
    return ApiException(422, u"CAPTCHA_INVALIDE"_s, u"Réponse de vérification incorrecte."_s,
        { { u"champs"_s, QJsonObject { { u"captcha_reponse"_s, u"Réponse incorrecte."_s } } } });
}

Response captcha(RequestContext &ctx)
{
    const qint64 maintenant = nowMs(ctx.services);
    const QString adresse = ctx.req.remote.toString();
    Transaction tx(ctx.db);
    ctx.db.exec(u"DELETE FROM captchas WHERE expire_at <= ?"_s, { maintenant });
    // Counted after the purge, so expired questions do not fill the table. At the limit an address
    // is refused even if it has old questions of its own to give up, since those are removed only
    // below.
    if (ctx.db.count(u"SELECT count(*) FROM captchas"_s) >= kCaptchasMax)
        throw ApiException(
            429, u"TROP_DE_DEMANDES"_s, u"Trop de demandes. Réessayez dans quelques minutes."_s);
    // Keeps the 19 questions of this address that expire last, so the one inserted next makes 20
    // at most. In SQLite, LIMIT -1 means no limit; it is there because OFFSET cannot stand without
    // LIMIT.
    ctx.db.exec(u"DELETE FROM captchas WHERE id IN (SELECT id FROM captchas WHERE adresse = ? "
                "ORDER BY expire_at DESC LIMIT -1 OFFSET ?)"_s,
        { adresse, kCaptchasParAdresse - 1 });
    auto *alea = QRandomGenerator::system();
    // The upper bound is excluded: a runs from 2 to 15 and b from 1 to 9, so the sum lies between
    // 3 and 24.
    const int a = int(alea->bounded(2, 16));
    const int b = int(alea->bounded(1, 10));
    const QString id = nouvelId();
    ctx.db.exec(u"INSERT INTO captchas(id, reponse, adresse, expire_at, created_at) VALUES (?, ?, ?, ?, ?)"_s,
        { id, a + b, adresse, maintenant + kDureeCaptchaMs, ctx.services.horodatage() });
    tx.commit();
    return Response::json(QJsonObject {
        { u"captcha_id"_s, id }, { u"question"_s, u"Combien font %1 + %2\u202F?"_s.arg(a).arg(b) } });
}

// The answer as a whole number: a JSON number or a text of digits.
std::optional<qint64> reponseDonnee(const QJsonValue &v)
{
    // 7 and 7.0 both pass. For 7.5, toInteger() falls back to 0, the comparison fails and the
    // value ends as no answer.
    if (v.isDouble() && v.toDouble() == double(v.toInteger()))
        return v.toInteger();
    if (!v.isString())
        return std::nullopt;
    const QString t = v.toString().trimmed();
    // Six digits at most keeps the conversion far from overflow; a sign or an inner space is
    // refused as well.
    if (t.isEmpty() || t.size() > 6 || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return t.toLongLong();
}

// Deletes the question named by the body, whatever comes next; true when it was still open and the
// answer is right.
bool consommerCaptcha(RequestContext &ctx, const QJsonObject &corps)
{
    const QString id = corps.value(u"captcha_id"_s).toString();
    if (id.isEmpty())
        return false;
    // Deleting and reading in one statement means a question can be spent by one request only,
    // even if the same id is sent twice.
    Statement st = ctx.db.prepare(u"DELETE FROM captchas WHERE id = ? RETURNING reponse, expire_at"_s);
    st.bind(1, id);
    if (!st.step())
        return false;
    const qint64 attendue = st.columnInt64(0);
    const qint64 expire = st.columnInt64(1);
    while (st.step()) { }
    if (expire <= nowMs(ctx.services))
        return false;
    // An unreadable answer is an empty optional, which never equals a number, so it counts as
    // wrong.
    return reponseDonnee(corps.value(u"captcha_reponse"_s)) == attendue;
}

// Refusals are answered, not thrown: the question consumed must stay consumed.
Response inscrire(RequestContext &ctx)
{
    const QString adresse = ctx.req.remote.toString();
    LimiteurInscriptions &limiteur = *ctx.services.inscriptionsRefusees;
    // Counts the refusal against the address, then turns it into a response. The waiting answer
    // and the internal error below do not pass through here, so they add nothing to the count.
    const auto refuser = [&](const ApiException &e) {
        limiteur.refus(adresse, nowMs(ctx.services));
        return Router::erreur(e, ctx.req.requestId);
    };

    if (const qint64 attente = limiteur.attente(adresse, nowMs(ctx.services)); attente > 0) {
        // The question is spent even while the address has to wait, so it cannot be kept for
        // later. An ApiException from the body is dropped because the answer is 429 in either
        // case.
        try {
            consommerCaptcha(ctx, ctx.req.jsonBodyNonVerifie());
        } catch (const ApiException &) { }
        // Rounded up so that nobody is told to come back too early: 1500 ms gives 2 seconds.
        const qint64 secondes = (attente + 999) / 1000;
        Response r = Router::erreur(
            ApiException(429, u"TROP_DE_TENTATIVES"_s,
                u"Trop de tentatives d’inscription. Réessayez dans %1."_s.arg(delaiLisible(attente)),
                { { u"reessayer_dans"_s, secondes } }),
            ctx.req.requestId);
        r.headers.append({ "Retry-After", QByteArray::number(secondes) });
        return r;
    }

    QJsonObject corps;
    try {
        corps = ctx.req.jsonBody();
    } catch (const ApiException &e) {
        try {
            consommerCaptcha(ctx, ctx.req.jsonBodyNonVerifie());
        } catch (const ApiException &) { }
        return refuser(e);
    }
    const bool captchaBon = consommerCaptcha(ctx, corps);
    // A field people never see: whoever fills it is a robot, told no more than a wrong answer.
    const QJsonValue siteWeb = corps.value(u"site_web"_s);
    // Missing, null and blank values pass. A value that is not text, such as 5, reads as "x" and
    // so counts as filled.
    if (!(siteWeb.isUndefined() || siteWeb.isNull() || siteWeb.toString(u"x"_s).trimmed().isEmpty()))
        return refuser(captchaInvalide());
    if (!captchaBon)
        return refuser(captchaInvalide());

    // Nothing of a refused school may stay, while the consumed question must.
    ctx.db.execScript("SAVEPOINT inscription");
    try {
        const QJsonObject resultat = provisionnerEtablissement(
            ctx.services, corps, OptionsProvision { false, {}, u"inscription publique"_s });
        ctx.db.execScript("RELEASE inscription");
        return Response::json(resultat, 201);
    } catch (const ApiException &e) {
        // ROLLBACK TO undoes the writes but leaves the savepoint open; RELEASE is what closes it.
        ctx.db.execScript("ROLLBACK TO inscription; RELEASE inscription");
        return refuser(e);
    } catch (const std::exception &e) {
        ctx.db.execScript("ROLLBACK TO inscription; RELEASE inscription");
        return Router::erreurInterne(ctx.req, u"/public/inscription-etablissement"_s, e.what());
    }
}

} // namespace

void registerInscriptionPubliqueRoutes(Router &router)
{
    router.get(u"/public/captcha"_s, captcha, Acces::Public);
    router.post(u"/public/inscription-etablissement"_s, inscrire, Acces::Public);
}

} // namespace velaro::server
