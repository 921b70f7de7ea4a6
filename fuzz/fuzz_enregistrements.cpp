// The records' JSON readers, as the repositories call them on a server's answer. The first byte
// picks the reader, the rest is the answer. A reader may refuse (JsonReadError, ApiError); it must
// never crash, leak or reach undefined behaviour.
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/auth/domain/auth_results.h"
#include "features/auth/domain/etablissement.h"
#include "features/auth/domain/user.h"
#include "features/classes/domain/classe.h"
#include "features/classes/domain/echeance.h"
#include "features/dashboard/domain/synthese_dashboard.h"
#include "features/eleves/domain/eleve.h"
#include "features/eleves/domain/eleve_detail.h"
#include "features/eleves/domain/eleve_list.h"
#include "features/frais/domain/ligne_facturation.h"
#include "features/paiements/domain/paiement.h"
#include "features/recherche/domain/resultat_recherche.h"
#include "features/souscriptions/domain/souscription.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace {

// Gives the readers one common signature so that a single list can hold them. The record is thrown
// away, as the run is about how the reading ends and not about its result.
template<typename T> std::function<void(const QJsonObject &)> lecteur()
{
    return [](const QJsonObject &o) { (void)T::fromJson(o); };
}

const QList<std::function<void(const QJsonObject &)>> &lecteurs()
{
    // Built once, on the first call. A reader's rank is what the input's first byte selects, so
    // inserting or reordering entries changes what a saved input exercises.
    static const QList<std::function<void(const QJsonObject &)>> l {
        lecteur<Eleve>(),
        lecteur<Inscription>(),
        lecteur<EleveDetail>(),
        lecteur<EcheanceSituation>(),
        lecteur<SituationLigneFacturation>(),
        lecteur<EleveListItem>(),
        lecteur<EleveListResult>(),
        lecteur<Paiement>(),
        lecteur<ImputationLigne>(),
        lecteur<PaiementPreview>(),
        lecteur<PaiementResult>(),
        lecteur<Classe>(),
        lecteur<Echeance>(),
        lecteur<LigneFacturation>(),
        lecteur<SyntheseDashboard>(),
        lecteur<AnneeResume>(),
        lecteur<Guidance>(),
        lecteur<ActionItem>(),
        lecteur<TopRetard>(),
        lecteur<PaiementRecent>(),
        lecteur<SouscriptionEtat>(),
        lecteur<SouscriptionFrais>(),
        lecteur<ResultatRecherche>(),
        lecteur<User>(),
        lecteur<LoginResult>(),
        lecteur<RefreshResult>(),
        lecteur<EtablissementHub>(),
        lecteur<EtablissementContexte>(),
        // A list answer: every element read as a student, as the list screens do.
        [](const QJsonObject &o) {
            (void)JsonReader::readList(JsonReader::arrayOrEmpty(o, QStringLiteral("items")),
                &EleveListItem::fromJson, QStringLiteral("Élève"));
        },
    };
    return l;
}

} // namespace

// Bytes after the first must parse as a JSON object to reach a reader; an array, malformed text or
// nothing at all ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const auto &l = lecteurs();
    // The remainder keeps the index in range for any byte: with 29 readers, 30 picks index 1,
    // Inscription.
    const auto &lire = l.at(data[0] % l.size());
    // QByteArray copies the bytes here, so the parser does not work on the fuzzer's own buffer.
    const QJsonDocument doc
        = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
    if (!doc.isObject())
        return 0;
    // These two exceptions are the accepted refusals. Another type would leave the function
    // uncaught, which libFuzzer reports as a crash, so a new kind of refusal needs its own catch.
    try {
        lire(doc.object());
    } catch (const JsonReadError &) {
    } catch (const ApiError &) {
    }
    return 0;
}
