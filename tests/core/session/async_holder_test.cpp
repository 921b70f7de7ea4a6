/*
 * Drives an AsyncHolder through watch, invalidate and unwatch while the test decides when each
 * load ends, and in which order. FakeHolder numbers its loads and suspends each one until answer
 * is called with its number, so overlapping loads can finish out of order. The tests then check
 * what the holder exposes at each stage: data, loading flag, error text and code, change signal. A
 * resumed load may finish on a later turn of the event loop, so results are awaited with a
 * timeout.
 */
#include "core/network/api_error.h"
#include "core/session/async_holder.h"

#include <QCoro/QCoroSignal>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Each load waits until the test answers it (by its number, from 0), then gives its scripted value.
class FakeHolder : public AsyncHolder {
    Q_OBJECT

public:
    // An ApiError is scripted as a QString starting with "!", any other exception with "?".
    QList<QVariant> answers;
    // Counts the loads started, whereas answered counts those that got past their wait, including
    // the ones that then throw.
    int loads = 0;
    int answered = 0;

    // The number is stored before the signal because woken loads look it up at once. It stays
    // stored, so a load answered in advance does not wait.
    void answer(int load)
    {
        m_answered.insert(load);
        emit answerGiven();
    }

signals:
    void answerGiven();

protected:
    QCoro::Task<QVariant> load() override
    {
        // Taken before the first suspension: by the time this load resumes, the counter may
        // already include newer ones.
        const int mine = loads++;
        const QVariant answer = answers.value(mine);
        // The signal wakes every suspended load and carries no number, so a load woken by
        // another's answer must go back to waiting.
        while (!m_answered.contains(mine))
            co_await qCoro(this, &FakeHolder::answerGiven);
        ++answered;
        // A number such as 1 becomes "1", matches neither marker and is returned as it is, while
        // "!Hors ligne" throws an ApiError with the text "Hors ligne".
        const QString text = answer.toString();
        if (text.startsWith(u'!'))
            throw ApiError(u"OFFLINE"_s, text.mid(1));
        if (text.startsWith(u'?'))
            throw std::runtime_error(text.mid(1).toStdString());
        co_return answer;
    }

private:
    QSet<int> m_answered;
};

} // namespace

class AsyncHolderTest : public QObject {
    Q_OBJECT

private slots:
    // Two watchers share one load. The data survives the first unwatch and goes with the second,
    // so the next watch has to start load 1, which gives 2.
    void firstWatcherLoadsAndLastWatcherDrops()
    {
        FakeHolder holder;
        holder.answers = { 1, 2 };
        QCOMPARE(holder.loads, 0);
        holder.watch();
        holder.watch();
        QVERIFY(holder.loading());
        holder.answer(0);
        QTRY_VERIFY_WITH_TIMEOUT(holder.hasData(), 2000);
        QCOMPARE(holder.data().toInt(), 1);
        QCOMPARE(holder.loads, 1);

        holder.unwatch();
        QVERIFY(holder.hasData());
        holder.unwatch();
        QVERIFY(!holder.hasData());
        holder.watch();
        holder.answer(1);
        QTRY_COMPARE_WITH_TIMEOUT(holder.data().toInt(), 2, 2000);
    }

    // The three loads give 1, an error, then 3: the old value stays visible during the reload and
    // after its failure, and the next success clears the error.
    void reloadKeepsPreviousDataAndErrorKeepsIt()
    {
        FakeHolder holder;
        holder.answers = { 1, u"!Hors ligne"_s, 3 };
        holder.watch();
        holder.answer(0);
        QTRY_VERIFY_WITH_TIMEOUT(holder.hasData(), 2000);

        holder.invalidate();
        QVERIFY(holder.loading());
        QCOMPARE(holder.data().toInt(), 1);
        holder.answer(1);
        QTRY_VERIFY_WITH_TIMEOUT(!holder.loading(), 2000);
        QCOMPARE(holder.error(), u"Hors ligne"_s);
        QCOMPARE(holder.errorCode(), u"OFFLINE"_s);
        QCOMPARE(holder.data().toInt(), 1);

        holder.invalidate();
        holder.answer(2);
        QTRY_COMPARE_WITH_TIMEOUT(holder.data().toInt(), 3, 2000);
        QVERIFY(!holder.hasError());
    }

    void supersededAnswerIsIgnored()
    {
        FakeHolder holder;
        holder.answers = { 1, 2 };
        holder.watch();
        holder.invalidate(); // restarts before the first answer arrives
        holder.answer(1);
        // Loading ends with load 1, the current one, although load 0 is still suspended.
        QTRY_VERIFY_WITH_TIMEOUT(!holder.loading(), 2000);
        QCOMPARE(holder.data().toInt(), 2);
        // The first answer arrives last and changes nothing.
        QSignalSpy changes(&holder, &AsyncHolder::changed);
        holder.answer(0);
        // Waits until load 0 has really resumed; otherwise the checks below could pass before the
        // late answer had any chance to do harm.
        QTRY_COMPARE_WITH_TIMEOUT(holder.answered, 2, 2000);
        QCOMPARE(holder.data().toInt(), 2);
        QCOMPARE(changes.count(), 0);
    }

    // The text of any other exception, here a database message, must be replaced by a general
    // sentence and code.
    void onlyApiErrorTextsAreShown()
    {
        FakeHolder holder;
        holder.answers = { u"?SQLITE_CORRUPT: database disk image is malformed"_s };
        holder.watch();
        holder.answer(0);
        QTRY_VERIFY_WITH_TIMEOUT(holder.hasError(), 2000);
        QCOMPARE(holder.error(), u"Une erreur inattendue est survenue."_s);
        QCOMPARE(holder.errorCode(), u"ERREUR_INCONNUE"_s);
        QVERIFY(!holder.loading());
        QVERIFY(!holder.hasData());
    }

    void invalidateUnwatchedOnlyDropsCache()
    {
        FakeHolder holder;
        holder.invalidate();
        QCOMPARE(holder.loads, 0);
        QVERIFY(!holder.loading());
    }
};

QTEST_GUILESS_MAIN(AsyncHolderTest)
#include "async_holder_test.moc"
