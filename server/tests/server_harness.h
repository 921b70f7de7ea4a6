/*
 * Wraps a server child process and a blocking HTTP client in one object. start() launches the
 * process and reads the port from its first output line; URLs are built from that port, so
 * requests make sense only after start() has returned true. The JSON verbs go through request(),
 * which serialises the body, then requestBrut(), which runs a local event loop until the reply
 * ends or 30 s pass. Tokens are returned to the caller and passed back with each call: the object
 * keeps no session.
 */
#pragma once

// Starts the built velaro-server on an ephemeral port with a fresh database and talks to it
// over HTTP. Header-only so that every server test can include it.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

namespace harness {

using namespace Qt::StringLiterals;

// The demo accounts' password in tests (never the documented default).
inline const QString kMotDePasse = u"essai-Demo-2026!"_s;

// What came back from one request. Status stays 0 when no HTTP answer arrived, and json is null
// when the body is neither an object nor an array.
struct HttpReply {
    int status = 0;
    QByteArray body;
    QJsonValue json;
    QList<QNetworkReply::RawHeaderPair> headers;

    // On another JSON type this gives an empty object, so chained lookups such as
    // obj().value(...).toString() end in an empty string instead of failing.
    QJsonObject obj() const { return json.toObject(); }
    QJsonArray arr() const { return json.toArray(); }
    QString code() const { return obj().value(u"code"_s).toString(); }
    // Header names are compared without case, as HTTP requires. The first match wins, and an
    // absent header gives an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};

class TestServer {
public:
    // extraArgs are appended to "--port 0 --db <temp>"; "--demo" seeds the demo school.
    // dbPath: a database file to reuse across servers (a fresh one in a temporary folder otherwise).
    explicit TestServer(QStringList extraArgs = { u"--demo"_s }, QString dbPath = {})
        : m_args(std::move(extraArgs))
        , m_dbPath(std::move(dbPath))
    { }
    ~TestServer() { stop(); }

    // Starts the process and waits (bounded) for its "listening on" line.
    bool start(int timeoutMs = 60000)
    {
        if (!m_dir.isValid())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VELARO_DEMO_PASSWORD"_s, kMotDePasse);
        // Applied last, so a value from setEnv() replaces the inherited one and even the demo
        // password set just above.
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
            env.insert(it.key(), it.value());
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args { u"--port"_s, u"0"_s, u"--db"_s,
            m_dbPath.isEmpty() ? m_dir.filePath(u"serveur.sqlite"_s) : m_dbPath };
        // The caller's arguments come after the defaults, so an option given again, such as --db,
        // appears twice with the caller's value last.
        args << m_args;
        m_proc.start(QStringLiteral(VELARO_SERVER_PATH), args);
        if (!m_proc.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        // Reads in slices of at most 200 ms, so that both the deadline and an early exit of the
        // process are noticed quickly. The line may arrive in several pieces, hence the
        // accumulation in out.
        while (!out.contains('\n') && timer.elapsed() < timeoutMs) {
            if (m_proc.state() != QProcess::Running)
                break;
            m_proc.waitForReadyRead(200);
            out += m_proc.readAllStandardOutput();
        }
        const QString line = QString::fromUtf8(out.left(out.indexOf('\n')));
        static const QRegularExpression re(u"^velaro-server listening on http://([^ ]+):(\\d+)$"_s);
        const auto m = re.match(line.trimmed());
        if (!m.hasMatch()) {
            qWarning() << "server did not start:" << line << m_proc.readAllStandardError();
            return false;
        }
        m_port = m.captured(2).toUShort();
        return m_port != 0;
    }

    void stop()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            // Asks first and kills only after 5 s, which leaves the server time to close its
            // database. Calling stop() again, as the destructor does, has no effect once the
            // process has ended.
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000)) {
                m_proc.kill();
                m_proc.waitForFinished(5000);
            }
        }
    }

    // What the server has written on its standard error so far.
    QByteArray erreurs()
    {
        // Reading empties QProcess's buffer, so the text is accumulated here and repeated calls
        // return everything read so far, not just the latest part.
        m_erreurs += m_proc.readAllStandardError();
        return m_erreurs;
    }

    // Extra environment for the server process (set before start()).
    void setEnv(const QString &key, const QString &value) { m_env.insert(key, value); }

    quint16 port() const { return m_port; }
    QString baseUrl() const { return u"http://127.0.0.1:%1/api/v1"_s.arg(m_port); }

    HttpReply request(const QByteArray &method, const QString &path,
        const QJsonValue &body = QJsonValue::Undefined, const QString &token = {},
        const QUrlQuery &query = {})
    {
        // Stays empty for an undefined or scalar body: only objects and arrays are serialised.
        QByteArray payload;
        if (body.isObject())
            payload = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            payload = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        return requestBrut(method, path, payload, token, query);
    }

    // The body sent as given, byte for byte (malformed JSON included).
    HttpReply requestBrut(const QByteArray &method, const QString &path, const QByteArray &payload,
        const QString &token = {}, const QUrlQuery &query = {},
        const QByteArray &contentType = "application/json")
    {
        QUrl url(baseUrl() + path);
        // setQuery() replaces the whole query, so it is skipped when empty to keep one already
        // written in path.
        if (!query.isEmpty())
            url.setQuery(query);
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // Without a token no Authorization header is sent, which is how login() and
        // unauthenticated calls go out.
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = m_nam.sendCustomRequest(req, method, payload);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        // Qt's network access is asynchronous: the loop turns it into a blocking call, ended by
        // whichever comes first, the reply or the timer.
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(30000);
        loop.exec();
        HttpReply r;
        if (reply->isFinished()) {
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.body = reply->readAll();
            r.headers = reply->rawHeaderPairs();
            const QJsonDocument doc = QJsonDocument::fromJson(r.body);
            r.json = doc.isObject() ? QJsonValue(doc.object())
                : doc.isArray()     ? QJsonValue(doc.array())
                                    : QJsonValue();
        } else {
            // The timer won: the transfer is dropped and r keeps its status of 0.
            reply->abort();
        }
        reply->deleteLater();
        return r;
    }

    HttpReply get(const QString &path, const QString &token = {}, const QUrlQuery &query = {})
    {
        return request("GET", path, QJsonValue::Undefined, token, query);
    }
    // An omitted body is still sent as the JSON object {}, whereas get() and del() send no body.
    HttpReply post(const QString &path, const QJsonValue &body = QJsonObject {}, const QString &token = {})
    {
        return request("POST", path, body, token);
    }
    HttpReply put(const QString &path, const QJsonValue &body, const QString &token = {})
    {
        return request("PUT", path, body, token);
    }
    HttpReply patch(const QString &path, const QJsonValue &body, const QString &token = {})
    {
        return request("PATCH", path, body, token);
    }
    HttpReply del(const QString &path, const QString &token = {})
    {
        return request("DELETE", path, QJsonValue::Undefined, token);
    }

    // One file part "fichier" in a multipart/form-data body, its name and declared type as given.
    HttpReply envoyerFichier(const QString &path, const QByteArray &contenu, const QByteArray &nomFichier,
        const QByteArray &type, const QString &token)
    {
        // The boundary must not occur inside contenu, or the part would be cut there. Each
        // delimiter in the body is this text preceded by two dashes, and the last one is also
        // followed by two.
        const QByteArray frontiere = "----velaro-essai-7MA4YWxkTrZu0gW";
        QByteArray corps = "--" + frontiere
            + "\r\nContent-Disposition: form-data; name=\"fichier\"; filename=\"" + nomFichier
            + "\"\r\nContent-Type: " + type + "\r\n\r\n" + contenu + "\r\n--" + frontiere + "--\r\n";
        return requestBrut("POST", path, corps, token, {}, "multipart/form-data; boundary=" + frontiere);
    }

    HttpReply login(const QString &identifiant, const QString &motDePasse = kMotDePasse)
    {
        return post(u"/auth/login"_s,
            QJsonObject { { u"identifiant"_s, identifiant }, { u"mot_de_passe"_s, motDePasse } });
    }

    // Signs a demo account in and returns an access token scoped to an establishment
    // (for the administrator: the first of its list, or the one whose name is given).
    QString jeton(const QString &identifiant, const QString &nomEtablissement = {})
    {
        // Up to two requests: the login, then, if the account has to choose, the selection of an
        // establishment made with the first token. A refused login gives an empty string, which
        // callers can test.
        const HttpReply r = login(identifiant);
        if (r.status != 200)
            return {};
        QString access = r.obj().value(u"access"_s).toString();
        if (r.obj().value(u"doit_choisir_etablissement"_s).toBool()) {
            const QJsonArray etabs = r.obj().value(u"etablissements"_s).toArray();
            // The first establishment is the default, and a later exact match on the name replaces
            // it. An empty or unknown name therefore leaves the first one selected.
            QString id = etabs.first().toObject().value(u"id"_s).toString();
            for (const auto &e : etabs) {
                if (e.toObject().value(u"nom"_s).toString() == nomEtablissement)
                    id = e.toObject().value(u"id"_s).toString();
            }
            const HttpReply s = post(
                u"/auth/select-etablissement"_s, QJsonObject { { u"etablissement_id"_s, id } }, access);
            // The scoped token replaces the one from the login; if the selection is refused, the
            // result is empty.
            access = s.obj().value(u"access"_s).toString();
        }
        return access;
    }

private:
    QStringList m_args;
    QString m_dbPath;
    QHash<QString, QString> m_env;
    // Declared before m_proc, so the folder outlives the process object that may have its database
    // open.
    QTemporaryDir m_dir;
    QProcess m_proc;
    QByteArray m_erreurs;
    QNetworkAccessManager m_nam;
    quint16 m_port = 0;
};

// Demo accounts.
inline const QString kAdmin = u"admin@demo.velaro.test"_s;
inline const QString kGerant = u"gerant@demo.velaro.test"_s;
inline const QString kSecretaire = u"secretaire@demo.velaro.test"_s;
inline const QString kSuper = u"super@velaro.test"_s;
// jeton() compares these names exactly, accents and capitals included.
inline const QString kEtab1 = u"Groupe Scolaire Les Flamboyants"_s;
inline const QString kEtab2 = u"École Les Baobabs"_s;

} // namespace harness
