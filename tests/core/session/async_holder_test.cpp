#include "core/network/api_error.h"
#include "core/session/async_holder.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Answers each load from the event loop with the next scripted value or error.
class FakeHolder : public AsyncHolder {
public:
    QList<QVariant> answers; // an ApiError is scripted as a QString starting with "!"
    int loads = 0;

protected:
    QCoro::Task<QVariant> load() override
    {
        const QVariant answer = answers.value(loads);
        ++loads;
        co_await QCoro::sleepFor(5ms);
        if (answer.toString().startsWith(u'!'))
            throw ApiError(u"OFFLINE"_s, answer.toString().mid(1));
        co_return answer;
    }
};

} // namespace

class AsyncHolderTest : public QObject {
    Q_OBJECT

private slots:
    void firstWatcherLoadsAndLastWatcherDrops()
    {
        FakeHolder holder;
        holder.answers = { 1, 2 };
        QCOMPARE(holder.loads, 0);
        holder.watch();
        holder.watch();
        QVERIFY(holder.loading());
        QTRY_VERIFY_WITH_TIMEOUT(holder.hasData(), 2000);
        QCOMPARE(holder.data().toInt(), 1);
        QCOMPARE(holder.loads, 1);

        holder.unwatch();
        QVERIFY(holder.hasData());
        holder.unwatch();
        QVERIFY(!holder.hasData());
        holder.watch();
        QTRY_COMPARE_WITH_TIMEOUT(holder.data().toInt(), 2, 2000);
    }

    void reloadKeepsPreviousDataAndErrorKeepsIt()
    {
        FakeHolder holder;
        holder.answers = { 1, u"!Hors ligne"_s, 3 };
        holder.watch();
        QTRY_VERIFY_WITH_TIMEOUT(holder.hasData(), 2000);

        holder.invalidate();
        QVERIFY(holder.loading());
        QCOMPARE(holder.data().toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!holder.loading(), 2000);
        QCOMPARE(holder.error(), u"Hors ligne"_s);
        QCOMPARE(holder.errorCode(), u"OFFLINE"_s);
        QCOMPARE(holder.data().toInt(), 1);

        holder.invalidate();
        QTRY_COMPARE_WITH_TIMEOUT(holder.data().toInt(), 3, 2000);
        QVERIFY(!holder.hasError());
    }

    void supersededAnswerIsIgnored()
    {
        FakeHolder holder;
        holder.answers = { 1, 2 };
        holder.watch();
        holder.invalidate(); // restarts before the first answer arrives
        QTRY_VERIFY_WITH_TIMEOUT(!holder.loading(), 2000);
        QCOMPARE(holder.data().toInt(), 2);
        QTest::qWait(20);
        QCOMPARE(holder.data().toInt(), 2);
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
