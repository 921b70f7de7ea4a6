// The student form's model, with operations whose answers the test releases one by one: the
// required fields, what is sent for an enrolment and an edit, the full-class refusal, its question
// and the forced retry, the other failures.

#include "core/network/api_error.h"
#include "features/eleves/application/formulaire_eleve.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Released by the test: an answer, or a failure.
class Attente : public QObject {
    Q_OBJECT
public:
    // The test fills one of these two before liberee is emitted, since the waiting coroutine reads
    // them as soon as it resumes.
    std::optional<EleveDetail> detail;
    std::exception_ptr echec;
signals:
    void liberee();
};

// One recorded call. A creation fills nouvel and leaves id and modification at their defaults; an
// edit does the reverse. The attente is shared with the suspended coroutine, so the test can
// answer that very call later.
struct Appel {
    QString op; // "creer" or "modifier"
    QString id; // the edited student
    ElevesRepository::NouvelEleve nouvel;
    ElevesRepository::ModificationEleve modification;
    std::shared_ptr<Attente> attente;
};

// The capacity is a raw JSON value so that it can be null, for a class without a limit. The name
// is the id in capitals: c1 is shown as C1.
Classe classe(const QString &id, qint64 effectif, QJsonValue capacite, bool fraisOk = true)
{
    return Classe::fromJson(QJsonObject { { u"id"_s, id }, { u"annee_id"_s, u"a1"_s },
        { u"nom"_s, id.toUpper() }, { u"capacite"_s, capacite }, { u"effectif"_s, effectif },
        { u"frais_inscription_ok"_s, fraisOk } });
}

// Built through the real JSON reader, so it has to carry the keys that reader requires. Only the
// student id varies; the amounts are all zero.
EleveDetail detail(const QString &id)
{
    return EleveDetail::fromJson(QJsonObject {
        { u"eleve"_s,
            QJsonObject { { u"id"_s, id }, { u"nom"_s, u"KEITA"_s }, { u"prenom"_s, u"Awa"_s },
                { u"parent_nom"_s, u"Moussa Keita"_s }, { u"parent_telephone"_s, u"70 12 34 56"_s } } },
        { u"inscription"_s,
            QJsonObject { { u"id"_s, u"i1"_s }, { u"eleve_id"_s, id }, { u"classe_id"_s, u"c1"_s },
                { u"annee_id"_s, u"a1"_s }, { u"date_inscription"_s, u"2026-09-01"_s },
                { u"statut"_s, u"INSCRIT"_s } } },
        { u"total_du"_s, 0 }, { u"total_paye"_s, 0 }, { u"reste_a_payer"_s, 0 }, { u"trop_percu"_s, 0 } });
}

// The student used for edits. The null parent_lien lets editPayload check that a missing value
// appears as empty text in the form.
Eleve eleve()
{
    return Eleve::fromJson(QJsonObject { { u"id"_s, u"e1"_s }, { u"nom"_s, u"KEITA"_s },
        { u"prenom"_s, u"Awa"_s }, { u"sexe"_s, u"F"_s }, { u"parent_nom"_s, u"Moussa Keita"_s },
        { u"parent_telephone"_s, u"70 12 34 56"_s }, { u"parent_lien"_s, QJsonValue::Null } });
}

// The default figures, 31 for 30, feed the question shown to the user; passing an empty object
// gives the refusal without figures.
ApiError classePleine(QJsonObject details = { { u"effectif"_s, 31 }, { u"capacite"_s, 30 } })
{
    return ApiError(u"CLASSE_PLEINE"_s, u"La classe est pleine."_s, details);
}

// From the event loop, as a network answer comes: never inside the test's own call.
void liberer(const std::shared_ptr<Attente> &a)
{
    // The lambda holds its own shared pointer, which keeps the object alive until the queued call
    // has run. Nothing happens until the event loop turns, so callers wait with QTRY macros or a
    // spy.
    QMetaObject::invokeMethod(
        a.get(), [a] { emit a->liberee(); }, Qt::QueuedConnection);
}

// The answer is stored first and the release queued after it; in the other order the coroutine
// could wake with nothing to return.
void reussir(const std::shared_ptr<Attente> &a, const QString &id = u"n1"_s)
{
    a->detail = detail(id);
    liberer(a);
}

void echouer(const std::shared_ptr<Attente> &a, std::exception_ptr e)
{
    a->echec = std::move(e);
    liberer(a);
}

// The operations as the model sees them: classes answered from the event loop (or refused), every
// creation and edit waiting until the test releases it.
struct FausseOperations {
    // c1 is exactly full at 30 of 30. c2 has no capacity and its registration fee flag is false.
    // Together they cover both forms of the class label.
    QList<Classe> classes { classe(u"c1"_s, 30, 30), classe(u"c2"_s, 12, QJsonValue::Null, false) };
    std::optional<ApiError> refusClasses;
    QList<Appel> appels;

    // The lambdas capture the address of this object, so it must stay in place and outlive the
    // model that holds them. Resetting it by assignment, as the tests do, keeps that address
    // valid.
    FormulaireEleve::Operations operations()
    {
        FormulaireEleve::Operations o;
        o.listerClasses = [this]() -> QCoro::Task<QList<Classe>> {
            auto attente = std::make_shared<Attente>();
            liberer(attente);
            co_await qCoro(attente.get(), &Attente::liberee);
            // Checked after the wait, so a refusal also reaches the model from the event loop and
            // not during demarrer.
            if (refusClasses)
                throw *refusClasses;
            co_return classes;
        };
        // The argument is taken by value because the coroutine outlives the call that started it.
        // After the wait only the local attente is used, which lives in the coroutine frame and
        // not in the lambda, so a late answer does not depend on the model still holding this
        // lambda.
        o.creer = [this](ElevesRepository::NouvelEleve n) -> QCoro::Task<EleveDetail> {
            auto attente = std::make_shared<Attente>();
            // Recorded before the first suspension, which is why tests can read appels right after
            // soumettre without turning the event loop.
            appels.append({ u"creer"_s, {}, n, {}, attente });
            co_await qCoro(attente.get(), &Attente::liberee);
            if (attente->echec)
                std::rethrow_exception(attente->echec);
            co_return *attente->detail;
        };
        // An edit returns no value, so a detail set by reussir is ignored here and serves only to
        // mark the call as answered.
        o.modifier = [this](QString id, ElevesRepository::ModificationEleve m) -> QCoro::Task<> {
            auto attente = std::make_shared<Attente>();
            appels.append({ u"modifier"_s, id, {}, m, attente });
            co_await qCoro(attente.get(), &Attente::liberee);
            if (attente->echec)
                std::rethrow_exception(attente->echec);
        };
        return o;
    }
};

// Gives every required field a valid value, the class included, which an edit does not need. Tests
// then overwrite just the fields they are about.
void remplir(FormulaireEleve &f)
{
    f.setPrenom(u"Awa"_s);
    f.setNom(u"KEITA"_s);
    f.setParentNom(u"Moussa Keita"_s);
    f.setParentTelephone(u"70 12 34 56"_s);
    f.setClasseId(u"c1"_s);
}

} // namespace

// Tests of the form model against the fake operations. Each test works on a fresh fake and a fresh
// model, and cleanup releases whatever is still pending. The fake is declared before the model, so
// it is destroyed after it and the captured address stays valid to the end.
class FormulaireEleveTest : public QObject {
    Q_OBJECT

    FausseOperations m_ops;
    std::unique_ptr<FormulaireEleve> m_f;

    // Resets the fake, builds the model and starts it. An enrolment waits up to 5 seconds for the
    // classes, while an edit returns at once. qFail records the failure but does not leave the
    // calling test. The returned reference is valid until m_f is reset or replaced.
    FormulaireEleve &nouveau(std::optional<Eleve> e = std::nullopt)
    {
        m_ops = {};
        m_f = std::make_unique<FormulaireEleve>(std::move(e), m_ops.operations());
        m_f->demarrer();
        // The classes come from the event loop.
        if (!m_f->edition() && !QTest::qWaitFor([this] { return !m_f->chargementClasses(); }, 5000))
            QTest::qFail("classes never read", __FILE__, __LINE__);
        return *m_f;
    }

private slots:
    void cleanup()
    {
        // Calls the test left unanswered fail now, so that no coroutine outlives the fake.
        for (const Appel &a : std::as_const(m_ops.appels)) {
            // A call that already has a detail or a failure was answered by the test, so it is not
            // released a second time.
            if (!a.attente->detail && !a.attente->echec) {
                a.attente->echec = std::make_exception_ptr(ApiError(u"X"_s, u"fin du test"_s));
                emit a.attente->liberee();
            }
        }
        m_f.reset();
    }

    // Messages appear only once the user tried to submit; nothing is sent until every required field
    // holds more than spaces (the class for an enrolment only).
    void requiredFields_data()
    {
        QTest::addColumn<bool>("edition");
        QTest::addColumn<QString>("prenom");
        QTest::addColumn<QString>("classeId");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QStringList>("attendus"); // prenom, nom, classe, parent, telephone
        QTest::addColumn<bool>("envoye");
        QTest::newRow("enrolment, all there")
            << false << u"Awa"_s << u"c1"_s << u"70"_s << QStringList { {}, {}, {}, {}, {} } << true;
        // Spaces count as empty: the first name and the phone are both reported as missing, along
        // with the class, and no call is made.
        QTest::newRow("enrolment, spaces and no class")
            << false << u"   "_s << QString() << u" "_s
            << QStringList { u"Requis"_s, {}, u"Choisissez une classe"_s, {}, u"Requis"_s } << false;
        QTest::newRow("edit needs no class")
            << true << u"Awa"_s << QString() << u"70"_s << QStringList { {}, {}, {}, {}, {} } << true;
        QTest::newRow("edit, first name emptied") << true << QString() << QString() << u"70"_s
                                                  << QStringList { u"Requis"_s, {}, {}, {}, {} } << false;
    }
    void requiredFields()
    {
        QFETCH(bool, edition);
        QFETCH(QString, prenom);
        QFETCH(QString, classeId);
        QFETCH(QString, telephone);
        QFETCH(QStringList, attendus);
        QFETCH(bool, envoye);
        FormulaireEleve &f = edition ? nouveau(eleve()) : nouveau();
        // Every field is filled first, then three are replaced by the row's values. The name and
        // the parent's name stay valid, so their slots in attendus are always empty.
        remplir(f);
        f.setPrenom(prenom);
        f.setClasseId(classeId);
        f.setParentTelephone(telephone);
        // Even in the rows with blank fields there is no message yet, because soumettre has not
        // been called.
        QCOMPARE(f.erreurPrenom(), QString());
        QCOMPARE(f.erreurParentTelephone(), QString());

        f.soumettre();
        const QStringList messages { f.erreurPrenom(), f.erreurNom(), f.erreurClasse(), f.erreurParentNom(),
            f.erreurParentTelephone() };
        QCOMPARE(messages, attendus);
        QCOMPARE(m_ops.appels.size(), envoye ? 1 : 0);
        QCOMPARE(f.soumission(), envoye);
        // The form is blocked only while a request runs. After a refusal for missing fields it can
        // be submitted again, so the user can correct it and retry.
        QCOMPARE(f.peutSoumettre(), !envoye);
    }

    void enrolmentPayload()
    {
        FormulaireEleve &f = nouveau();
        QCOMPARE(f.titre(), u"Nouvel élève"_s);
        QCOMPARE(f.libelleBouton(), u"Inscrire et encaisser"_s);
        QCOMPARE(f.optionsClasses().size(), 2);
        // With a capacity the label reads enrolled/capacity, 30/30; with a null capacity it gives
        // only the number of pupils, 12.
        QCOMPARE(f.optionsClasses().at(0).toMap().value(u"texte"_s).toString(), u"C1 · 30/30"_s);
        QCOMPARE(f.optionsClasses().at(1).toMap().value(u"texte"_s).toString(), u"C2 · 12 élève(s)"_s);
        QVERIFY(f.conseil().startsWith(u"Conseil\u202F: 1 classe(s)"_s));
        remplir(f);
        // The spaces around the name must be gone in what is sent, and a parent link made only of
        // spaces must be sent as no value at all.
        f.setNom(u"  KONÉ "_s);
        f.setParentLien(u"  "_s);
        f.setSexe(u"F"_s);
        f.setModeAcces(u"TRANSFERT"_s);
        // Turning this off shortens the button label from "Inscrire et encaisser" to "Inscrire",
        // and the choice comes back in the success signal below.
        f.setEncaisserEnsuite(false);
        QCOMPARE(f.libelleBouton(), u"Inscrire"_s);
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 1);
        // A reference into the recorded list, so it holds only while no further call is appended.
        const ElevesRepository::NouvelEleve &n = m_ops.appels[0].nouvel;
        QCOMPARE(m_ops.appels[0].op, u"creer"_s);
        // 36 characters is the length of a UUID written with hyphens and without braces. The id
        // belongs to the form, which lets a forced retry send the same one.
        QCOMPARE(n.id.size(), 36);
        QCOMPARE(n.id, f.idCreation());
        QCOMPARE(n.classeId, u"c1"_s);
        QCOMPARE(n.forcerCapacite, false);
        QCOMPARE(n.modeAcces, u"TRANSFERT"_s);
        QCOMPARE(n.nom, u"KONÉ"_s);
        QCOMPARE(n.prenom, u"Awa"_s);
        QCOMPARE(n.sexe, std::optional<QString>(u"F"_s));
        QCOMPARE(n.parentLien, std::nullopt);

        // A second Enter while it runs sends nothing more.
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 1);
        // The spy is set up before the answer is released, otherwise the signal could be missed.
        QSignalSpy reussi(&f, &FormulaireEleve::reussi);
        reussir(m_ops.appels[0].attente, u"n1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(reussi.size(), 1, 5000);
        // For an enrolment the signal carries a map with the created student and the payment
        // choice; for an edit it carries just true.
        const QVariantMap r = reussi.at(0).at(0).toMap();
        QCOMPARE(r.value(u"detail"_s).value<EleveDetail>().eleve().id(), u"n1"_s);
        QCOMPARE(r.value(u"encaisserEnsuite"_s).toBool(), false);
        QCOMPARE(f.soumission(), false);
        // Done: nothing is sent again.
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 1);
    }

    // An unknown access mode falls back to the first one ("" is what the drop-down's blank gives).
    void accessModeFallsBackToNormal()
    {
        FormulaireEleve &f = nouveau();
        QCOMPARE(f.modeAcces(), u"NORMAL"_s);
        // Another mode is chosen first, so the final NORMAL proves a fallback and not merely an
        // untouched initial value.
        f.setModeAcces(u"REDOUBLANT"_s);
        f.setModeAcces(QString());
        QCOMPARE(f.modeAcces(), u"NORMAL"_s);
    }

    void editPayload()
    {
        // The fields come from the student passed in. The null parent link reads as an empty
        // string, and there is neither a hint nor a "no class" state, since an edit does not load
        // classes.
        FormulaireEleve &f = nouveau(eleve());
        QCOMPARE(f.titre(), u"Modifier l’élève"_s);
        QCOMPARE(f.libelleBouton(), u"Enregistrer"_s);
        QCOMPARE(f.prenom(), u"Awa"_s);
        QCOMPARE(f.sexe(), u"F"_s);
        QCOMPARE(f.parentLien(), QString());
        QCOMPARE(f.sansClasse(), false);
        QCOMPARE(f.conseil(), QString());
        // Emptying the sex sends no value, where the student had F; the parent link is trimmed
        // before it is sent.
        f.setSexe(QString());
        f.setParentLien(u" Mère "_s);
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 1);
        QCOMPARE(m_ops.appels[0].op, u"modifier"_s);
        QCOMPARE(m_ops.appels[0].id, u"e1"_s);
        const ElevesRepository::ModificationEleve &m = m_ops.appels[0].modification;
        QCOMPARE(m.nom, u"KEITA"_s);
        QCOMPARE(m.sexe, std::nullopt);
        QCOMPARE(m.parentLien, std::optional<QString>(u"Mère"_s));
        QSignalSpy reussi(&f, &FormulaireEleve::reussi);
        reussir(m_ops.appels[0].attente);
        QTRY_COMPARE_WITH_TIMEOUT(reussi.size(), 1, 5000);
        QCOMPARE(reussi.at(0).at(0), QVariant(true));
    }

    // Refused because the class is full: the question with the figures; yes sends the same creation
    // forced, no says it was cancelled; forced and still refused, the message without a second question.
    void fullClass_data()
    {
        QTest::addColumn<QJsonObject>("details");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("reponse"); // "oui", "non", "oui puis refus"
        QTest::addColumn<QString>("erreurFinale");
        QTest::addColumn<int>("appels");
        QTest::newRow("yes, enrolled") << QJsonObject { { u"effectif"_s, 31 }, { u"capacite"_s, 30 } }
                                       << u"Effectif actuel\u202F: 31 / 30."_s << u"oui"_s << QString() << 2;
        QTest::newRow("no") << QJsonObject { { u"effectif"_s, 31 }, { u"capacite"_s, 30 } }
                            << u"Effectif actuel\u202F: 31 / 30."_s << u"non"_s
                            << u"Inscription annulée\u202F: classe pleine."_s << 1;
        // Without figures in the details, the question falls back to the message of the error
        // itself.
        QTest::newRow("yes, refused again, no figures")
            << QJsonObject {} << u"La classe est pleine."_s << u"oui puis refus"_s
            << u"La classe est pleine."_s << 2;
    }
    void fullClass()
    {
        QFETCH(QJsonObject, details);
        QFETCH(QString, question);
        QFETCH(QString, reponse);
        QFETCH(QString, erreurFinale);
        QFETCH(int, appels);
        FormulaireEleve &f = nouveau();
        QSignalSpy questions(&f, &FormulaireEleve::questionExcedent);
        QSignalSpy reussi(&f, &FormulaireEleve::reussi);
        remplir(f);
        f.soumettre();
        echouer(m_ops.appels[0].attente, std::make_exception_ptr(classePleine(details)));
        QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 5000);
        QCOMPARE(f.messageExcedent(), question);
        // While the question is open the request is over and no error is shown; the refusal only
        // becomes an error text once the user declines or the forced call fails.
        QCOMPARE(f.soumission(), false);
        QCOMPARE(f.texteErreur(), QString());

        if (reponse == u"non"_s) {
            f.refuserExcedent();
        } else {
            f.accepterExcedent();
            QCOMPARE(m_ops.appels.size(), 2);
            QCOMPARE(m_ops.appels[1].nouvel.forcerCapacite, true);
            // The retry reuses the id of the first attempt, so both calls describe the same
            // creation and differ by the forced flag.
            QCOMPARE(m_ops.appels[1].nouvel.id, m_ops.appels[0].nouvel.id);
            if (reponse == u"oui"_s)
                reussir(m_ops.appels[1].attente);
            else
                echouer(m_ops.appels[1].attente, std::make_exception_ptr(classePleine({})));
            QTRY_VERIFY_WITH_TIMEOUT(!f.soumission(), 5000);
        }
        QCOMPARE(m_ops.appels.size(), appels);
        // Still one question after the forced call was refused: the second CLASSE_PLEINE goes to
        // the error text, which keeps the user from being asked in a loop.
        QCOMPARE(questions.size(), 1);
        QCOMPARE(f.texteErreur(), erreurFinale);
        QCOMPARE(reussi.size(), erreurFinale.isEmpty() ? 1 : 0);
    }

    // Other refusals show their message (an edit asks no question); a failure that is not an ApiError
    // only ends the submission; the form can be sent again.
    void failures_data()
    {
        QTest::addColumn<bool>("edition");
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("duplicate") << false << true << u"INSCRIPTION_DUPLIQUEE"_s << u"Refusé."_s;
        // The same code that raises the question during an enrolment is an ordinary error for an
        // edit.
        QTest::newRow("edit, full class code") << true << true << u"CLASSE_PLEINE"_s << u"Refusé."_s;
        QTest::newRow("not an ApiError") << false << false << QString() << QString();
    }
    void failures()
    {
        QFETCH(bool, edition);
        QFETCH(bool, apiError);
        QFETCH(QString, code);
        QFETCH(QString, attendu);
        FormulaireEleve &f = edition ? nouveau(eleve()) : nouveau();
        QSignalSpy questions(&f, &FormulaireEleve::questionExcedent);
        remplir(f);
        f.soumettre();
        // Must be set before the failure is released. Qt Test also fails the test if the announced
        // warning never appears, so the row checks that the failure is logged.
        if (!apiError)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Erreur non capturée"_s));
        echouer(m_ops.appels[0].attente,
            apiError ? std::make_exception_ptr(ApiError(code, u"Refusé."_s))
                     : std::make_exception_ptr(std::runtime_error("panne")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.soumission(), 5000);
        QCOMPARE(f.texteErreur(), attendu);
        QCOMPARE(questions.size(), 0);
        // Sending again clears the old message at once and records a second call. That call is
        // left unanswered here, and cleanup ends it.
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 2);
        QCOMPARE(f.texteErreur(), QString());
    }

    // The classes cannot be read, or there are none: the form says so and sends nothing.
    void noClass_data()
    {
        QTest::addColumn<bool>("refus");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("offline") << true << u"Hors ligne."_s;
        QTest::newRow("none") << false << QString();
    }
    void noClass()
    {
        QFETCH(bool, refus);
        QFETCH(QString, erreur);
        // Built by hand instead of through nouveau, which would restore the two default classes
        // and start loading before the initial state could be checked.
        m_ops = {};
        m_ops.classes.clear();
        if (refus)
            m_ops.refusClasses = ApiError::offline(u"Hors ligne."_s);
        m_f = std::make_unique<FormulaireEleve>(std::nullopt, m_ops.operations());
        FormulaireEleve &f = *m_f;
        // Loading counts as running even before demarrer, so the form does not announce that there
        // is no class before it has an answer.
        QCOMPARE(f.chargementClasses(), true);
        QCOMPARE(f.sansClasse(), false);
        QCOMPARE(f.peutSoumettre(), false);
        f.demarrer();
        QTRY_VERIFY_WITH_TIMEOUT(!f.chargementClasses(), 5000);
        QCOMPARE(f.texteErreur(), erreur);
        // Both rows end without a class; only the offline one also leaves an error text.
        QCOMPARE(f.sansClasse(), true);
        QCOMPARE(f.peutSoumettre(), false);
        // Every field is filled, with a class id that is not in the empty list, so it is not a
        // blank field that stops the submission.
        remplir(f);
        f.soumettre();
        QCOMPARE(m_ops.appels.size(), 0);
    }

    // The dialog went away while the request ran: its late answer touches nothing.
    void destroyedWhileWaiting()
    {
        FormulaireEleve &f = nouveau();
        remplir(f);
        f.soumettre();
        // The test keeps its own pointer, so the answer can still be released after the form is
        // gone. Storing a detail also makes cleanup skip this call.
        const std::shared_ptr<Attente> attente = m_ops.appels[0].attente;
        m_f.reset();
        QSignalSpy liberee(attente.get(), &Attente::liberee);
        reussir(attente);
        QVERIFY(liberee.wait(5000));
    }
};

QTEST_GUILESS_MAIN(FormulaireEleveTest)
#include "formulaire_eleve_test.moc"
