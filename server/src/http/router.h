#pragma once

#include "http/context.h"
#include "http/http.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace velaro::server {

// Who may call a route:
//  Public         no token needed;
//  Connecte       a valid access token (any user, scoped or not);
//  Etablissement  a valid access token scoped to an establishment, password change done.
enum class Acces { Public, Connecte, Etablissement };

using Handler = std::function<Response(RequestContext &)>;

// Method + path pattern ("/eleves/{id}/sortir-annee") router. Every answer and every
// refusal goes through dispatch(), which also checks the token and, for a method other
// than GET, runs the handler inside one transaction (rolled back on any refusal).
class Router {
public:
    void add(HttpMethod method, const QString &pattern, Acces acces, Handler handler);

    void get(const QString &p, Handler h, Acces a = Acces::Etablissement)
    {
        add(HttpMethod::Get, p, a, std::move(h));
    }
    void post(const QString &p, Handler h, Acces a = Acces::Etablissement)
    {
        add(HttpMethod::Post, p, a, std::move(h));
    }
    void put(const QString &p, Handler h, Acces a = Acces::Etablissement)
    {
        add(HttpMethod::Put, p, a, std::move(h));
    }
    void patch(const QString &p, Handler h, Acces a = Acces::Etablissement)
    {
        add(HttpMethod::Patch, p, a, std::move(h));
    }
    void del(const QString &p, Handler h, Acces a = Acces::Etablissement)
    {
        add(HttpMethod::Delete, p, a, std::move(h));
    }

    Response dispatch(Services &services, Request &request) const;

    static Response erreur(const ApiException &e, const QString &requestId);
    // An unexpected failure: logged with the request id and route (never the body or a
    // header), answered as a 500 whose text says nothing technical.
    static Response erreurInterne(const Request &request, const QString &pattern, const char *cause);

private:
    struct Route {
        HttpMethod method;
        QString pattern;
        QStringList segments;
        Acces acces;
        Handler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QHash<QString, QString> &params);

    QList<Route> m_routes;
};

} // namespace velaro::server
