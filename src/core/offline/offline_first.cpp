/*
 * Classifies a captured exception by rethrowing it and letting the catch clauses match its type.
 * enLigneSinonLocal first asks estEchecDeConnexion whether local data may stand in, and calls
 * relancerEnApiError when it may not.
 */
#include "core/offline/offline_first.h"

#include "common/database.h"
#include "core/network/api_error.h"
#include "core/network/http_failure.h"
#include "core/network/json_reader.h"
#include "core/offline/local_db.h"
#include "core/utils/logging.h"

namespace OfflineFirst {

void relancerEnApiError(std::exception_ptr echec, Source source)
{
    try {
        std::rethrow_exception(echec);
    } catch (const ApiError &) {
        // Already in its final form: nested wrappers pass it on without converting it twice.
        throw;
    } catch (const HttpFailure &failure) {
        qCDebug(lcNetwork) << "request failed:" << failure.what();
        throw ApiError::fromHttpFailure(failure);
    } catch (const JsonReadError &e) {
        // The same reading failure blames the server or the stored record depending on where the
        // caller was working; store errors below ignore the source.
        if (source == Source::Serveur) {
            qCWarning(lcNetwork) << "unreadable answer:" << e.message();
            throw ApiError::erreurInattendue();
        }
        qCWarning(lcDb) << "unreadable stored record:" << e.message();
        throw ApiError::erreurLocale();
    } catch (const LocalDbError &e) {
        qCWarning(lcDb) << "local store:" << e.what();
        throw ApiError::erreurLocale();
    } catch (const SqliteError &e) {
        qCWarning(lcDb) << "SQLite error" << e.code() << e.what();
        throw ApiError::erreurLocale();
    }
}

bool estEchecDeConnexion(std::exception_ptr echec)
{
    try {
        std::rethrow_exception(echec);
    } catch (const HttpFailure &failure) {
        // Other HTTP failures must reach the user, not be hidden behind local data.
        if (!failure.isConnectionFailure())
            return false;
        qCDebug(lcNetwork) << "no network, served locally:" << failure.what();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace OfflineFirst
