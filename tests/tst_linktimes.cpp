// The publisher's and the watchers' small parts that need no broker: the delays between tries,
// a watched bench going stale and offline, the fleet's list, and the queues from the caller to
// the publishing thread (bounded, the newest status wins, and safe across two threads).
#include "mqtt/FleetList.h"
#include "mqtt/Freshness.h"
#include "mqtt/LatestSlot.h"
#include "mqtt/LinkStatus.h"
#include "mqtt/SpscRing.h"

#include <QtTest>

#include <thread>

// Each slot checks one piece with plain values, or with two std::thread workers; none of them
// needs a broker or an event loop.
class TestLinkTimes : public QObject
{
    Q_OBJECT

private slots:
    void retryDelay_data();
    void retryDelay();
    void freshness_data();
    void freshness();
    void fleetList();
    void fleetListBounded();
    void ringBounded();
    void ringAcrossThreads();
    void latestSlot();
    void latestSlotAcrossThreads();
};

void TestLinkTimes::retryDelay_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<int>("delayMs");
    // The rows expect 1000 ms doubled for each failure, 1000·2^(failures−1), capped at 15000;
    // jitter 0.5 leaves the delay unchanged.
    QTest::newRow("first, no spread") << 1 << 0.5 << 1000;
    QTest::newRow("second") << 2 << 0.5 << 2000;
    QTest::newRow("fourth") << 4 << 0.5 << 8000;
    // Five failures would give 1000·16 = 16000, so the cap of 15000 is what comes out, and every
    // later count, even 100, stays there.
    QTest::newRow("fifth reaches the most") << 5 << 0.5 << 15000;
    QTest::newRow("hundredth") << 100 << 0.5 << 15000;
    // Jitter scales the delay between 0.8 and 1.2 times: 0.0 gives 1000·0.8 = 800, and 1.0 on the
    // capped 15000 gives 18000, so the spread is applied after the cap.
    QTest::newRow("spread down a fifth") << 1 << 0.0 << 800;
    QTest::newRow("spread up a fifth") << 5 << 1.0 << 18000;
    // Jitter 7.0 gives 2000·1.2 = 2400, the same as jitter 1.0, so a value above the range is held
    // to its top.
    QTest::newRow("jitter out of range") << 2 << 7.0 << 2400;
}

void TestLinkTimes::retryDelay()
{
    QFETCH(int, failures);
    QFETCH(double, jitter);
    QFETCH(int, delayMs);
    QCOMPARE(RetryDelayMs(failures, jitter), delayMs);
}

void TestLinkTimes::freshness_data()
{
    // what happens: 'h' a message heard at the time, 'o' the status said offline
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // With nothing heard the state is Waiting at any time, here 100000.
    QTest::newRow("nothing yet") << "" << QList<int>{} << 100000 << int(TFreshnessState::Waiting) << "waiting for the bench";
    QTest::newRow("just heard") << "h" << QList<int>{1000} << 1000 << int(TFreshnessState::Online) << "online";
    QTest::newRow("a moment before stale") << "h" << QList<int>{1000} << 1000 + kStaleMs - 1
                                           << int(TFreshnessState::Online) << "online";
    // Stale starts exactly kStaleMs after the last message, and the text names the clock time
    // passed to Heard, not the millisecond count.
    QTest::newRow("stale") << "h" << QList<int>{1000} << 1000 + kStaleMs << int(TFreshnessState::Stale)
                           << "stale since 15:19:42";
    // The second message at 9000 restarts the count, so 9000 + kStaleMs − 1 is still online though
    // it is long past 1000 + kStaleMs.
    QTest::newRow("heard again") << "hh" << QList<int>{1000, 9000} << 9000 + kStaleMs - 1 << int(TFreshnessState::Online)
                                 << "online";
    QTest::newRow("offline") << "ho" << QList<int>{1000, 2000} << 2000 << int(TFreshnessState::Offline) << "offline";
    // Offline does not age into Stale or Waiting; only a new message, as in the next row, brings
    // the bench back online.
    QTest::newRow("offline stays offline") << "ho" << QList<int>{1000, 2000} << 100000 << int(TFreshnessState::Offline)
                                           << "offline";
    QTest::newRow("back after offline") << "hoh" << QList<int>{1000, 2000, 3000} << 3000 << int(TFreshnessState::Online)
                                        << "online";
}

void TestLinkTimes::freshness()
{
    QFETCH(QString, events);
    QFETCH(QList<int>, times);
    QFETCH(int, at);
    QFETCH(int, state);
    QFETCH(QString, text);
    TBenchFreshness freshness;
    // Each letter of events pairs with the entry at the same index in times; for 'o' that time is
    // not used.
    for (int i = 0; i < events.size(); ++i) {
        if (events[i] == u'h')
            freshness.Heard(times[i], QTime(15, 19, 42));
        else
            freshness.Offline();
    }
    const TFreshness f = freshness.At(at);
    QCOMPARE(int(f.State), state);
    QCOMPARE(f.Text, text);
}

void TestLinkTimes::fleetList()
{
    TFleetList list;
    TStatusMessage running;
    running.Online = true;
    running.Status.Program = QStringLiteral("steps.txt");
    running.Status.Step = 2;
    running.Status.Alarm = QStringLiteral("C 92.5 above max 90");
    TStatusMessage idle;
    idle.Online = true;
    // Apply returns true for a bench it adds or updates; b2 goes in first to show that Benches()
    // does not follow arrival order.
    QVERIFY(list.Apply(QStringLiteral("b2"), idle, 0, QTime(10, 0, 0)));
    QVERIFY(list.Apply(QStringLiteral("b1"), running, 0, QTime(10, 0, 0)));
    QCOMPARE(list.Benches().size(), 2);
    QCOMPARE(list.Benches()[0].Name, QStringLiteral("b1"));   // sorted by name
    QVERIFY(list.Benches()[0].RunsProgram());
    // The alarm text makes this bench tripped and the program makes it running; idle has neither.
    QVERIFY(list.Benches()[0].Tripped());
    QCOMPARE(list.Benches()[0].Status.Step, 2);
    QVERIFY(!list.Benches()[1].RunsProgram());

    // b2 goes on speaking, b1 falls silent
    QVERIFY(list.Apply(QStringLiteral("b2"), idle, 4000, QTime(10, 0, 4)));
    // Age(now) returns the names that have just turned stale: b1, last heard at 0, turns stale at
    // kStaleMs, while b2, heard at 4000, turns stale only at 4000 + kStaleMs.
    QCOMPARE(list.Age(kStaleMs - 1), QVector<QString>{});
    QCOMPARE(list.Age(kStaleMs), QVector<QString>{QStringLiteral("b1")});
    QCOMPARE(list.Benches()[0].Freshness.Text, QStringLiteral("stale since 10:00:00"));
    // b1 is still stale but is not reported a second time, and b2 is not yet due.
    QCOMPARE(list.Age(kStaleMs + 1), QVector<QString>{});   // told once

    // an offline status forgets what the bench did
    TStatusMessage offline;
    // This TStatusMessage is left default-constructed, with Online never set, and is taken as the
    // bench going offline; its program and alarm go with it.
    QVERIFY(list.Apply(QStringLiteral("b1"), offline, kStaleMs + 2, QTime(10, 0, 7)));
    QCOMPARE(list.Benches()[0].Freshness.State, TFreshnessState::Offline);
    QVERIFY(!list.Benches()[0].RunsProgram());
    QVERIFY(!list.Benches()[0].Tripped());
}

void TestLinkTimes::fleetListBounded()
{
    TFleetList list;
    TStatusMessage idle;
    idle.Online = true;
    for (int i = 0; i < kMaxFleetBenches; ++i)
        QVERIFY(list.Apply(QStringLiteral("b%1").arg(i, 5, 10, QLatin1Char('0')), idle, 0, QTime()));
    // Once kMaxFleetBenches names are listed, a new name is refused with false rather than pushing
    // an old one out.
    QVERIFY(!list.Apply(QStringLiteral("one more"), idle, 0, QTime()));
    QVERIFY(list.Apply(QStringLiteral("b00007"), idle, 1, QTime()));   // those listed are still heard
    QCOMPARE(list.Benches().size(), kMaxFleetBenches);
}

void TestLinkTimes::ringBounded()
{
    // Capacity 4 holds four values, not three; a fifth Push fails at once instead of blocking.
    TSpscRing<int, 4> ring;
    for (int i = 0; i < 4; ++i)
        QVERIFY(ring.Push(i));
    QVERIFY(!ring.Push(99));   // full: refused, not waited for
    int v = -1;
    QVERIFY(ring.Pop(v));
    QCOMPARE(v, 0);
    // Popping one frees a slot, and this push wraps past the end while the order stays first in,
    // first out: 1, 2, 3, 4.
    QVERIFY(ring.Push(4));
    for (int expected = 1; expected <= 4; ++expected) {
        QVERIFY(ring.Pop(v));
        QCOMPARE(v, expected);
    }
    QVERIFY(!ring.Pop(v));
}

void TestLinkTimes::ringAcrossThreads()
{
    // every value pushed arrives once, in order; the producer never waits
    constexpr int kCount = 200000;
    // With room for 64 of 200000 values, the ring fills and wraps many times, so both the full and
    // the empty paths run while the other thread is active.
    auto ring = std::make_unique<TSpscRing<QByteArray, 64>>();
    std::thread consumer([&ring] {
        QByteArray v;
        int next = 0;
        while (next < kCount) {
            if (ring->Pop(v)) {
                // qFatal ends the whole run at the first value that is out of order or repeated,
                // straight from the consumer thread.
                if (v.toInt() != next)
                    qFatal("out of order: %d after %d", v.toInt(), next);
                ++next;
            }
        }
    });
    for (int i = 0; i < kCount; ++i) {
        const QByteArray value = QByteArray::number(i);
        // The producer spins on a refused Push; the ring itself never waits.
        while (!ring->Push(value)) {
        }
    }
    consumer.join();
}

void TestLinkTimes::latestSlot()
{
    TLatestSlot<QString> slot;
    QString v;
    QVERIFY(!slot.Take(v));
    slot.Set(QStringLiteral("one"));
    // Set replaces a value not yet taken, so "one" is lost.
    slot.Set(QStringLiteral("two"));
    QVERIFY(slot.Take(v));
    QCOMPARE(v, QStringLiteral("two"));   // the newest only
    QVERIFY(!slot.Take(v));               // once
    slot.Set(QStringLiteral("three"));
    QVERIFY(slot.Take(v));
    QCOMPARE(v, QStringLiteral("three"));
}

void TestLinkTimes::latestSlotAcrossThreads()
{
    // what the consumer takes only ever grows, and it ends with the last value set
    constexpr int kCount = 200000;
    TLatestSlot<QString> slot;
    std::atomic<bool> done{false};
    int last = -1;
    std::thread consumer([&] {
        QString v;
        for (;;) {
            // done is read before draining: it is stored only after the last Set, so when it reads
            // true, the drain that follows still sees the last value before the thread returns.
            const bool finished = done.load();
            while (slot.Take(v)) {
                const int n = v.toInt();
                // Values may be skipped, since Set replaces, but each one taken must be larger
                // than the one before.
                if (n <= last)
                    qFatal("went back: %d after %d", n, last);
                last = n;
            }
            if (finished)
                return;
        }
    });
    for (int i = 0; i < kCount; ++i)
        slot.Set(QString::number(i));
    done.store(true);
    consumer.join();
    // last is written only by the consumer; join orders those writes before this read, and it must
    // hold the final value set.
    QCOMPARE(last, kCount - 1);
}

QTEST_GUILESS_MAIN(TestLinkTimes)
#include "tst_linktimes.moc"
