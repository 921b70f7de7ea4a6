#pragma once

#include "features/recherche/domain/recu_verifie.h"
#include "features/recherche/domain/resultat_recherche.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

// The global search, online only: the server matches names, student numbers and receipt numbers
// and tells the route of each result.
class RechercheRepository {
public:
    static constexpr qsizetype longueurMinimale = 2;

    explicit RechercheRepository(ApiClient &api);
    RechercheRepository(const RechercheRepository &) = delete;
    RechercheRepository &operator=(const RechercheRepository &) = delete;

    // The results for the trimmed text, in the server's order; an empty list without a call when
    // the trimmed text is shorter than 2 characters. Failures reach the caller as ApiErrors.
    QCoro::Task<QList<ResultatRecherche>> chercher(QString texte);
    // GET /recus/verifier: what the server knows of the receipt carrying this code or provisional
    // marker; nothing when it knows none (404). Other failures reach the caller as ApiErrors.
    QCoro::Task<std::optional<RecuVerifie>> verifierRecu(QString code);

private:
    ApiClient &m_api;
};
