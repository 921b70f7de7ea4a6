// The collection dialog's rules, with a repository whose answers the test releases one by one.

#include "core/network/api_error.h"
#include "features/paiements/application/modele_encaissement.h"
#include "shared/components/ton.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>
#include <stdexcept>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// U+202F between groups, as formatNombre writes them.
QString f(const char *chiffres)
{
    // f("15 000") gives 15, U+202F, 000, then " F CFA". The suffix is added after the replacement,
    // so its own spaces stay ordinary ones.
    return QString::fromUtf8(chiffres).replace(u' ', QChar(0x202F)) + u" F CFA"_s;
}

// Released by the test: an answer, or a failure.
class Attente : public QObject {
    Q_OBJECT
public:
    // One of these three must be set before liberee is emitted: the waiting coroutine rethrows
    // echec if there is one, and otherwise dereferences the optional for its kind of call.
    std::optional<PaiementPreview> apercu;
    std::optional<PaiementResult> resultat;
    std::exception_ptr echec;
signals:
    void liberee();
};

// One preview request as the model made it. The attente is shared with the coroutine that waits on
// it, so the test can fill it in and release it later.
struct AppelApercu {
    std::optional<QString> ligne;
    qint64 montant = 0;
    std::shared_ptr<Attente> attente;
};

// One collection request, with every argument but the first, so a test can check exactly what
// would have been sent. An empty optional means the model passed no value, which differs from zero
// or an empty text.
struct AppelEncaisser {
    std::optional<QString> ligne;
    ModePaiement mode = ModePaiement::especes;
    qint64 montant = 0;
    std::optional<qint64> remis;
    std::optional<QString> reference;
    QString id;
    std::shared_ptr<Attente> attente;
};

// The repository as the model sees it: every call waits until the test releases it.
struct FauxRepository {
    // Both lists are in call order: apercus[1] is the second preview asked for, whatever order the
    // answers are released in.
    QList<AppelApercu> apercus;
    QList<AppelEncaisser> encaissements;

    ModeleEncaissement::Apercu apercu()
    {
        // The lambda keeps this, so the repository must stay at the same address while the model
        // can still call it. After the co_await only the local attente is used: a coroutine
        // lambda's captures live in the lambda object, which may be gone when the answer comes.
        return [this](QString, std::optional<QString> ligne, qint64 montant) -> QCoro::Task<PaiementPreview> {
            auto attente = std::make_shared<Attente>();
            // Recorded before the wait, so a test sees the call as soon as the model has made it,
            // with no turn of the event loop.
            apercus.append({ ligne, montant, attente });
            co_await qCoro(attente.get(), &Attente::liberee);
            // The failure is looked at first, since apercu is empty when the test releases an
            // error.
            if (attente->echec)
                std::rethrow_exception(attente->echec);
            co_return *attente->apercu;
        };
    }

    ModeleEncaissement::Encaisser encaisser()
    {
        return [this](QString, std::optional<QString> ligne, ModePaiement mode, qint64 montant,
                   std::optional<qint64> remis, std::optional<QString> reference,
                   QString id) -> QCoro::Task<PaiementResult> {
            auto attente = std::make_shared<Attente>();
            encaissements.append({ ligne, mode, montant, remis, reference, id, attente });
            // Same pattern as the preview: the call is recorded, then stays pending until the test
            // emits liberee, which lets a test act while a collection is under way.
            co_await qCoro(attente.get(), &Attente::liberee);
            if (attente->echec)
                std::rethrow_exception(attente->echec);
            co_return *attente->resultat;
        };
    }
};

// From the event loop, as a network answer comes: never inside the test's own call.
void liberer(const std::shared_ptr<Attente> &a)
{
    // Queued, so the signal is emitted only once the test returns to the event loop. The lambda
    // holds its own copy of the pointer, which keeps the Attente alive until then.
    QMetaObject::invokeMethod(
        a.get(), [a] { emit a->liberee(); }, Qt::QueuedConnection);
}

void repondre(const std::shared_ptr<Attente> &a, PaiementPreview apercu)
{
    // The answer is stored before the release is queued; the other way round would rely on the
    // event loop not running in between.
    a->apercu = std::move(apercu);
    liberer(a);
}

// An answer with a single allocation, to instalment e1. The amounts are taken as given and need
// not add up, so a test can pair any remainder with any overpayment.
PaiementPreview apercu(const QString &libelle, qint64 impute, qint64 reste, qint64 trop = 0)
{
    return PaiementPreview::fromJson(
        QJsonObject { { u"imputations"_s,
                          QJsonArray { QJsonObject { { u"echeance_id"_s, u"e1"_s },
                              { u"echeance_libelle"_s, libelle }, { u"montant_impute"_s, impute } } } },
            { u"reste_a_payer"_s, reste }, { u"trop_percu"_s, trop } });
}

// Only the receipt number varies. The amount stays 25000 and the mode cash whatever was collected,
// so those fields say nothing about the request.
PaiementResult resultat(const QString &numero)
{
    return PaiementResult::fromJson(QJsonObject {
        { u"paiement"_s,
            QJsonObject { { u"id"_s, u"p1"_s }, { u"inscription_id"_s, u"i1"_s },
                { u"numero_recu"_s, numero }, { u"montant"_s, 25000 }, { u"mode"_s, u"ESPECES"_s },
                { u"date_paiement"_s, u"2026-03-10"_s }, { u"statut"_s, u"VALIDE"_s } } },
        { u"imputations"_s, QJsonArray() }, { u"reste_a_payer"_s, 0 }, { u"trop_percu"_s, 0 },
        { u"recu_url"_s, u"/paiements/p1/recu"_s } });
}

QJsonObject echeance(const QString &type, qint64 reste, const QString &etat)
{
    // The identifier joins type and state, which keeps the two SCOLARITE instalments of detailType
    // apart. Nothing is paid on it: amount and remainder are equal.
    return { { u"echeance_id"_s, QString(type + etat) }, { u"ordre"_s, 1 }, { u"type"_s, type },
        { u"libelle"_s, type }, { u"montant"_s, reste }, { u"montant_paye"_s, 0 }, { u"reste"_s, reste },
        { u"date_limite"_s, u"2026-01-31"_s }, { u"etat"_s, etat } };
}

// What remains and what is overpaid are given separately, so a student can owe 10 000 and be 3 000
// over at once. Passing a null classe gives a student without a class.
EleveDetail detail(qint64 reste, qint64 trop, const QJsonArray &echeancier, const QJsonArray &lignes,
    const QJsonValue &classe = u"CM2 A"_s)
{
    return EleveDetail::fromJson(QJsonObject {
        { u"eleve"_s,
            QJsonObject { { u"id"_s, u"el1"_s }, { u"nom"_s, u"Diallo"_s }, { u"prenom"_s, u"Awa"_s },
                { u"parent_nom"_s, u"Diallo"_s }, { u"parent_telephone"_s, u"70000000"_s } } },
        { u"inscription"_s,
            QJsonObject { { u"id"_s, u"i1"_s }, { u"eleve_id"_s, u"el1"_s }, { u"classe_id"_s, u"c1"_s },
                { u"annee_id"_s, u"a1"_s }, { u"date_inscription"_s, u"2025-09-01"_s },
                { u"statut"_s, u"ACTIVE"_s } } },
        { u"total_du"_s, reste }, { u"total_paye"_s, 0 }, { u"reste_a_payer"_s, reste },
        { u"trop_percu"_s, trop }, { u"echeancier"_s, echeancier }, { u"lignes"_s, lignes },
        { u"classe_nom"_s, classe } });
}

// A student who owes 50 000: registration 15 000, 20 000 overdue, two lines of which one is paid.
EleveDetail detailType()
{
    // The instalments add up to the total, 15 000 + 20 000 + 15 000, and so do the lines, 15 000 +
    // 0 + 35 000. Other tests rely on the positions this gives: chips 0, 1 and 2 are 15 000, 20
    // 000 and 50 000; line choices 0, 1 and 2 are automatic, l-ins and l-sco, the paid canteen
    // being skipped.
    return detail(50000, 0,
        QJsonArray { echeance(u"INSCRIPTION"_s, 15000, u"A_VENIR"_s),
            echeance(u"SCOLARITE"_s, 20000, u"ECHUE"_s), echeance(u"SCOLARITE"_s, 15000, u"A_VENIR"_s) },
        QJsonArray { QJsonObject { { u"ligne_id"_s, u"l-ins"_s }, { u"libelle"_s, u"Inscription"_s },
                         { u"reste"_s, 15000 } },
            QJsonObject { { u"ligne_id"_s, u"l-can"_s }, { u"libelle"_s, u"Cantine"_s }, { u"reste"_s, 0 } },
            QJsonObject {
                { u"ligne_id"_s, u"l-sco"_s }, { u"libelle"_s, u"Scolarité"_s }, { u"reste"_s, 35000 } } });
}

QStringList textes(const QVariantList &liste)
{
    QStringList out;
    // An entry without "texte" gives an empty string rather than being skipped, so the list's
    // length is compared too.
    for (const QVariant &v : liste)
        out << v.toMap().value(u"texte"_s).toString();
    return out;
}

} // namespace

// Each test builds a model with nouveau, acts on it as the dialog would, then reads the calls kept
// in m_repo and releases them in the order it wants. Nothing is answered unless the test does it,
// which makes overlapping and late answers repeatable.
class ModeleEncaissementTest : public QObject {
    Q_OBJECT

    FauxRepository m_repo;
    std::unique_ptr<ModeleEncaissement> m_modele;

    ModeleEncaissement &nouveau(const EleveDetail &d = detailType())
    {
        // Emptied by assignment, so call numbers start again at 0 while the repository keeps the
        // address that the lambdas made on the next line capture. The returned reference is valid
        // until the model is replaced or reset.
        m_repo = {};
        m_modele = std::make_unique<ModeleEncaissement>(d, u"XOF"_s, m_repo.apercu(), m_repo.encaisser());
        return *m_modele;
    }

private slots:
    void cleanup()
    {
        // Calls the test left unanswered fail now, so that no coroutine outlives the model.
        const auto finir = [](const std::shared_ptr<Attente> &a) {
            // Calls that were already given an answer or a failure are left alone; only the
            // forgotten ones get this error.
            if (!a->apercu && !a->resultat && !a->echec) {
                a->echec = std::make_exception_ptr(std::runtime_error("fin du test"));
                emit a->liberee();
            }
        };
        for (const AppelApercu &c : m_repo.apercus)
            finir(c.attente);
        for (const AppelEncaisser &c : m_repo.encaissements)
            finir(c.attente);
        // Last, so the pending calls are released while the model still exists.
        m_modele.reset();
    }

    void chipsBannersAndLines_data()
    {
        QTest::addColumn<EleveDetail>("eleve");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("banniere");
        QTest::addColumn<int>("ton");
        QTest::addColumn<QStringList>("lignes");
        QTest::addColumn<QString>("sousTitre");

        // The overdue chip counts only the ECHUE instalment, 20 000 of the 50 000 owed, and the
        // line choices begin with the automatic one.
        QTest::newRow("owes: three chips, lines still owed")
            << detailType()
            << QStringList { u"Inscription · "_s + f("15 000"), u"Échu · "_s + f("20 000"),
                   u"Solde total · "_s + f("50 000") }
            << u"Reste à payer\u202F: "_s + f("50 000") << int(TonNs::Primaire)
            << QStringList { u"Automatique (ordre d’imputation)"_s, u"Inscription · reste "_s + f("15 000"),
                   u"Scolarité · reste "_s + f("35 000") }
            << u"Awa Diallo · CM2 A"_s;
        // With no line left to pay, even the automatic choice disappears, and a null class leaves
        // no separator after the name.
        QTest::newRow("settled: no chips, no lines, no class")
            << detail(0, 0, QJsonArray { echeance(u"INSCRIPTION"_s, 0, u"SOLDEE"_s) },
                   QJsonArray { QJsonObject {
                       { u"ligne_id"_s, u"l"_s }, { u"libelle"_s, u"Inscription"_s }, { u"reste"_s, 0 } } },
                   QJsonValue::Null)
            << QStringList() << u"Compte à jour."_s << int(TonNs::Succes) << QStringList() << u"Awa Diallo"_s;
        // The overpayment takes the banner although 10 000 is still owed. With neither a
        // registration nor an overdue instalment, the total is the only chip.
        QTest::newRow("overpaid though owing: overpayment banner")
            << detail(10000, 3000, QJsonArray { echeance(u"SCOLARITE"_s, 10000, u"A_VENIR"_s) }, QJsonArray())
            << QStringList { u"Solde total · "_s + f("10 000") } << u"Trop-perçu actuel\u202F: "_s + f("3 000")
            << int(TonNs::Alerte) << QStringList() << u"Awa Diallo · CM2 A"_s;
    }

    void chipsBannersAndLines()
    {
        QFETCH(EleveDetail, eleve);
        QFETCH(QStringList, chips);
        QFETCH(QString, banniere);
        QFETCH(int, ton);
        QFETCH(QStringList, lignes);
        QFETCH(QString, sousTitre);
        ModeleEncaissement &m = nouveau(eleve);
        QCOMPARE(textes(m.suggestions()), chips);
        QCOMPARE(m.banniereTexte(), banniere);
        QCOMPARE(m.banniereTon(), ton);
        QCOMPARE(textes(m.choixLignes()), lignes);
        QCOMPARE(m.sousTitre(), sousTitre);
        // Opening the dialog asks for no preview; that takes an amount.
        QCOMPARE(m.aApercu(), false);
    }

    // Four keys in a row: one request, for 5000, once the keys stop; a chip asks at once, and for
    // the targeted line.
    void previewDebounced()
    {
        ModeleEncaissement &m = nouveau();
        for (const QString &t : { u"5"_s, u"50"_s, u"500"_s, u"5 000"_s })
            m.setTexteMontant(t);
        // The event loop has not run since the keys were typed, so the delayed request cannot have
        // left yet.
        QCOMPARE(m_repo.apercus.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_repo.apercus.size(), 1, 5000);
        QCOMPARE(m_repo.apercus[0].montant, qint64(5000));
        QCOMPARE(m_repo.apercus[0].ligne, std::nullopt);
        QVERIFY(m.apercuOccupe());
        repondre(m_repo.apercus[0].attente, apercu(u"Scolarité T1"_s, 5000, 45000));
        QTRY_VERIFY(m.aApercu());
        QVERIFY(!m.apercuOccupe());
        QCOMPARE(m.apercuLignes().first().toMap().value(u"montant"_s).toString(), f("5 000"));
        QCOMPARE(m.apercuReste(), f("45 000"));
        // The tone follows the remainder: 45 000 still owed is Danger, while stalePreviewDropped
        // sees Succes for 0.
        QCOMPARE(m.apercuResteTon(), int(TonNs::Danger));
        QCOMPARE(m_repo.apercus.size(), 1);

        // Choice 2 is l-sco and chip 1 the overdue 20 000. The count of two just after shows that
        // the change of line sent no request of its own at once, and that the chip did not wait
        // for the typing delay.
        m.setLigneIndex(2);
        m.choisirSuggestion(1);
        QCOMPARE(m.texteMontant(), u"20\u202F000"_s);
        QCOMPARE(m_repo.apercus.size(), 2);
        QCOMPARE(m_repo.apercus[1].montant, qint64(20000));
        QCOMPARE(m_repo.apercus[1].ligne, std::optional<QString>(u"l-sco"_s));
    }

    // Only the latest request's answer is applied; an emptied amount outdates the one in flight;
    // a failure empties the panel and shows its message.
    void stalePreviewDropped()
    {
        ModeleEncaissement &m = nouveau();
        // Calls 0 and 1 ask for 15 000 and 50 000; the newer is answered first, so the older comes
        // back after a result is already shown.
        m.choisirSuggestion(0);
        m.choisirSuggestion(2);
        QCOMPARE(m_repo.apercus.size(), 2);
        repondre(m_repo.apercus[1].attente, apercu(u"Tout"_s, 50000, 0));
        QTRY_VERIFY(m.aApercu());
        QCOMPARE(m.apercuReste(), f("0"));
        QCOMPARE(m.apercuResteTon(), int(TonNs::Succes));
        repondre(m_repo.apercus[0].attente, apercu(u"Ancien"_s, 15000, 35000));
        // A wait cannot prove that nothing changes: the queued release is run here, then the state
        // is checked to be the same.
        QCoreApplication::processEvents();
        QCOMPARE(m.apercuReste(), f("0"));

        // Call 2 is in flight when the amount is emptied; busy ends at once, without waiting for
        // the answer that will be dropped.
        m.choisirSuggestion(0);
        m.setTexteMontant(QString());
        QVERIFY(!m.aApercu());
        QVERIFY(!m.apercuOccupe());
        repondre(m_repo.apercus[2].attente, apercu(u"Tard"_s, 15000, 35000));
        QCoreApplication::processEvents();
        QVERIFY(!m.aApercu());
        m.setTexteMontant(u"0"_s);
        QVERIFY(!m.aApercu());

        m.choisirSuggestion(0);
        // Index 3 also shows that neither the empty text nor "0" led to a request in between. The
        // failure is set before the release, as the coroutine reads it on waking.
        m_repo.apercus[3].attente->echec = std::make_exception_ptr(ApiError(u"X"_s, u"Refusé."_s));
        liberer(m_repo.apercus[3].attente);
        QTRY_COMPARE(m.erreur(), u"Refusé."_s);
        QVERIFY(!m.aApercu());
        QVERIFY(!m.apercuOccupe());
    }

    // Offline the answer has no allocation: the panel says it comes with the synchronisation; an
    // overpayment shows its banner.
    void offlineAndOverpaymentPreview()
    {
        ModeleEncaissement &m = nouveau();
        m.choisirSuggestion(0);
        // No allocation and both amounts at zero: the model must take this as a deferred preview,
        // not as an account that is settled.
        repondre(m_repo.apercus[0].attente, PaiementPreview({}, 0, 0));
        QTRY_VERIFY(m.aApercu());
        QVERIFY(m.apercuDiffere());
        m.choisirSuggestion(2);
        repondre(m_repo.apercus[1].attente, apercu(u"Tout"_s, 50000, 0, 2500));
        // Waits for the deferred state to end, since having a preview was already true after the
        // first answer and would not prove that the second had arrived.
        QTRY_VERIFY(!m.apercuDiffere());
        QCOMPARE(m.apercuTropPercu(), u"Compte soldé · trop-perçu de "_s + f("2 500"));
    }

    void changeAndRefusals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("remis");
        QTest::addColumn<QString>("monnaie");
        QTest::addColumn<QString>("erreur");

        // Empty, zero and unreadable amounts share this message: all three count as nothing to
        // collect.
        const QString trop = u"Le montant doit être supérieur à 0."_s;
        const QString remisCourt = u"Le montant remis doit être supérieur ou égal au montant encaissé."_s;
        const int especes = int(ModePaiement::especes);
        // 15 000 handed over for 10 000 leaves 5 000 to give back. With the exact sum, or nothing
        // typed, there is no change text and no refusal.
        QTest::newRow("change") << especes << u"10000"_s << u"15 000"_s
                                << u"Monnaie à rendre\u202F: "_s + f("5 000") << QString();
        QTest::newRow("exact, no change") << especes << u"10000"_s << u"10000"_s << QString() << QString();
        QTest::newRow("nothing handed over") << especes << u"10000"_s << QString() << QString() << QString();
        QTest::newRow("handed over too little")
            << especes << u"10000"_s << u"9000"_s << QString() << remisCourt;
        QTest::newRow("transfer empties handed over")
            << int(ModePaiement::virement) << u"10000"_s << u"15000"_s << QString() << QString();
        QTest::newRow("empty") << especes << QString() << QString() << QString() << trop;
        QTest::newRow("zero") << especes << u"0"_s << QString() << QString() << trop;
        QTest::newRow("not a number") << especes << u"abc"_s << QString() << QString() << trop;
    }

    void changeAndRefusals()
    {
        QFETCH(int, mode);
        QFETCH(QString, montant);
        QFETCH(QString, remis);
        QFETCH(QString, monnaie);
        QFETCH(QString, erreur);
        ModeleEncaissement &m = nouveau();
        m.setTexteMontant(montant);
        m.setTexteRemis(remis);
        // Set last on purpose: in the transfer row the 15000 handed over is already typed, so it
        // is the change of mode that has to empty it.
        m.setModeIndex(mode);
        QCOMPARE(m.texteMonnaie(), monnaie);
        // An expected error means a refusal, and an empty one an accepted request. Accepting only
        // opens the confirmation, so no collection is sent in either case.
        QCOMPARE(m.demanderEncaissement(), erreur.isEmpty());
        QCOMPARE(m.erreur(), erreur);
        if (mode != int(ModePaiement::especes))
            QVERIFY(m.texteRemis().isEmpty());
        QCOMPARE(m_repo.encaissements.size(), 0);
    }

    void confirmationTexts()
    {
        ModeleEncaissement &m = nouveau();
        m.setTexteMontant(u"25 000"_s);
        m.setTexteRemis(u"30000"_s);
        QCOMPARE(m.confirmationMontant(), f("25 000"));
        QCOMPARE(m.confirmationLettres(), u"vingt-cinq mille F CFA"_s);
        QCOMPARE(m.confirmationLignes(),
            (QStringList { u"Élève\u202F: Awa Diallo"_s, u"Classe\u202F: CM2 A"_s, u"Mode\u202F: Espèces"_s }));
        QCOMPARE(m.confirmationMonnaie(), u"Monnaie à rendre\u202F: "_s + f("5 000"));
        // Leaving cash also removes the change from the confirmation, though 30000 had been typed
        // for 25 000.
        m.setModeIndex(int(ModePaiement::mobileMoney));
        QCOMPARE(m.confirmationLignes().last(), u"Mode\u202F: Mobile Money"_s);
        QCOMPARE(m.confirmationMonnaie(), QString());
    }

    // An amount above what remains is told before the confirmation: kept as an overpayment when
    // something is owed, refused at once when nothing is (the server would refuse it).
    void amountAboveWhatRemains_data()
    {
        QTest::addColumn<qint64>("reste");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("avertissement");
        QTest::addColumn<QString>("erreur");
        const QString nnbsp(QChar(0x202F));
        QTest::newRow("below") << qint64(50000) << u"40000"_s << QString() << QString();
        QTest::newRow("exactly") << qint64(50000) << u"50000"_s << QString() << QString();
        // 60 000 against 50 000 leaves 10 000 over. It is a warning only: the expected error is
        // empty, so the request is still accepted.
        QTest::newRow("above") << qint64(50000) << u"60000"_s
                               << u"Ce montant dépasse le reste à payer ("_s + f("50 000") + u")"_s + nnbsp
                + u": "_s + f("10 000") + u" seront gardés au compte de l’élève en trop-perçu."_s
                               << QString();
        // With nothing owed the warning stays empty and the refusal takes its place, however large
        // the amount.
        QTest::newRow("nothing owed") << qint64(0) << u"9999999"_s << QString()
                                      << u"Rien à encaisser"_s + nnbsp
                + u": cet élève ne doit plus rien (reste à payer"_s + nnbsp + u": "_s + f("0")
                + u"). Un versement sans échéance à régler serait refusé."_s;
    }

    void amountAboveWhatRemains()
    {
        QFETCH(qint64, reste);
        QFETCH(QString, montant);
        QFETCH(QString, avertissement);
        QFETCH(QString, erreur);
        // Neither instalments nor lines are needed: the warning and the refusal rest on the
        // remainder alone.
        ModeleEncaissement &m = nouveau(detail(reste, 0, QJsonArray(), QJsonArray()));
        m.setTexteMontant(montant);
        QCOMPARE(m.avertissementDepassement(), avertissement);
        QCOMPARE(m.demanderEncaissement(), erreur.isEmpty());
        QCOMPARE(m.erreur(), erreur);
        QCOMPARE(m_repo.encaissements.size(), 0);
    }

    // "Modifier" sends nothing; a second Enter or click while the confirmation is open or the
    // collection under way sends nothing either; the collection carries the dialog's one id.
    void modifierAndDoubleSubmit()
    {
        ModeleEncaissement &m = nouveau();
        QSignalSpy encaisse(&m, &ModeleEncaissement::encaisse);
        // The reference is typed under mobile money before going back to cash, to show that
        // changing mode does not lose it, unlike the amount handed over.
        m.setModeIndex(int(ModePaiement::mobileMoney));
        m.setReference(u"  OM-77  "_s);
        m.setModeIndex(int(ModePaiement::especes));
        m.setTexteMontant(u"25000"_s);
        m.setTexteRemis(u"30000"_s);
        m.setLigneIndex(1);

        QVERIFY(m.demanderEncaissement());
        // Going back closes the confirmation and keeps the entries, which is why the same amount
        // can be asked for again just below.
        m.annulerConfirmation();
        QCOMPARE(m_repo.encaissements.size(), 0);
        QCOMPARE(m.texteMontant(), u"25000"_s);

        QVERIFY(m.demanderEncaissement());
        QVERIFY(!m.demanderEncaissement());
        m.confirmer();
        // The second confirmation finds the collection already under way and must not add a call,
        // as the count of one shows.
        m.confirmer();
        QVERIFY(m.encaissement());
        QVERIFY(!m.demanderEncaissement());
        QCOMPARE(m_repo.encaissements.size(), 1);
        // A copy, because the retry appends to the same list and could move its elements. The copy
        // still shares the attente, so releasing it wakes the real call.
        const AppelEncaisser appel = m_repo.encaissements[0];
        QCOMPARE(appel.montant, qint64(25000));
        QCOMPARE(appel.remis, std::optional<qint64>(30000));
        // The reference typed under mobile money is still sent, trimmed.
        QCOMPARE(appel.reference, std::optional<QString>(u"OM-77"_s));
        QCOMPARE(appel.ligne, std::optional<QString>(u"l-ins"_s));
        QCOMPARE(appel.id, m.paiementId());
        // fromString gives a null id for malformed text, so this checks the form of the identifier
        // as well as its presence.
        QVERIFY(!QUuid::fromString(appel.id).isNull());

        // A failure: the message, the dialog usable again, the same id on the retry.
        appel.attente->echec = std::make_exception_ptr(ApiError(u"OFFLINE"_s, u"Hors ligne."_s));
        liberer(appel.attente);
        QTRY_VERIFY(!m.encaissement());
        QCOMPARE(m.erreur(), u"Hors ligne."_s);
        QCOMPARE(encaisse.size(), 0);

        // Moving to a transfer before the retry drops the 30000 handed over, so the second call
        // carries no such value at all rather than zero.
        m.setModeIndex(int(ModePaiement::virement));
        QVERIFY(m.demanderEncaissement());
        m.confirmer();
        // The message of the first failure goes as soon as the retry is confirmed, before any
        // answer.
        QVERIFY(m.erreur().isEmpty());
        QCOMPARE(m_repo.encaissements.size(), 2);
        QCOMPARE(m_repo.encaissements[1].remis, std::nullopt);
        // The id belongs to the dialog, not to the attempt: a retry after an unclear failure names
        // the same payment instead of a new one.
        QCOMPARE(m_repo.encaissements[1].id, appel.id);
        m_repo.encaissements[1].attente->resultat = resultat(u"REC-000042"_s);
        liberer(m_repo.encaissements[1].attente);
        QTRY_COMPARE(encaisse.size(), 1);
        QCOMPARE(encaisse[0][0].value<PaiementResult>().paiement().numeroRecu(), u"REC-000042"_s);
        QVERIFY(!m.encaissement());
    }

    // The dialog closed and its model gone while a preview and a collection are awaited: their
    // late answers touch nothing.
    void destroyedWhileWaiting()
    {
        ModeleEncaissement &m = nouveau();
        m.choisirSuggestion(0);
        m.setReference(u" OM-1 "_s);
        QVERIFY(m.demanderEncaissement());
        m.confirmer();
        QCOMPARE(m_repo.apercus.size(), 1);
        QCOMPARE(m_repo.encaissements.size(), 1);
        m.fermer();
        // The model goes while both calls are still waiting, and only then are the answers
        // released; m_repo outlives it and keeps the two records.
        m_modele.reset();
        repondre(m_repo.apercus[0].attente, apercu(u"Tard"_s, 15000, 35000));
        m_repo.encaissements[0].attente->resultat = resultat(u"REC-1"_s);
        liberer(m_repo.encaissements[0].attente);
        // A count of one means that only the list's copy is left: the queued release and the
        // coroutine have both let go of theirs, so both calls ran to their end without the model.
        QTRY_VERIFY(
            m_repo.apercus[0].attente.use_count() == 1 && m_repo.encaissements[0].attente.use_count() == 1);
        QCOMPARE(m_repo.encaissements[0].reference, std::optional<QString>(u"OM-1"_s));
    }

    void messageErreur_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("ApiError") << 0 << u"Hors ligne."_s;
        // Only the leading "Instance of " is removed; the rest of the exception's text is shown as
        // it is.
        QTest::newRow("other, prefix removed") << 1 << u"StateError: panne"_s;
        QTest::newRow("empty text") << 2 << u"Une erreur est survenue."_s;
    }

    void messageErreur()
    {
        QFETCH(int, cas);
        QFETCH(QString, attendu);
        std::exception_ptr e;
        // make_exception_ptr gives the same kind of pointer that a catch block would capture,
        // without having to throw.
        if (cas == 0)
            e = std::make_exception_ptr(ApiError(u"OFFLINE"_s, u"Hors ligne."_s));
        else if (cas == 1)
            e = std::make_exception_ptr(std::runtime_error("Instance of StateError: panne"));
        else
            e = std::make_exception_ptr(std::runtime_error(""));
        QCOMPARE(ModeleEncaissement::_messageErreur(e), attendu);
    }
};

// No window is needed, but the application object is: the typing delay and the queued releases
// depend on its event loop.
QTEST_GUILESS_MAIN(ModeleEncaissementTest)
#include "modele_encaissement_test.moc"
