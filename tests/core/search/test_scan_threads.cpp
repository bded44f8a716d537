// The threads kept for the parts of a scan: every part runs once and has ended when a run
// returns, with more parts than threads, fewer, or none to help, run after run.

#include "core/search/scan_threads.h"

#include <QtTest>

#include <atomic>
#include <csignal>
#include <vector>

#include <pthread.h>

using namespace qm;

class TestScanThreads : public QObject {
    Q_OBJECT

private slots:
    void every_part_once_data() {
        QTest::addColumn<std::size_t>("helpers");
        QTest::addColumn<std::size_t>("parts");
        QTest::newRow("no helpers, many parts") << std::size_t{0} << std::size_t{9};
        QTest::newRow("one part, helpers idle") << std::size_t{3} << std::size_t{1};
        QTest::newRow("no parts") << std::size_t{3} << std::size_t{0};
        QTest::newRow("as many parts as threads") << std::size_t{3} << std::size_t{4};
        QTest::newRow("more parts than threads") << std::size_t{3} << std::size_t{50};
        QTest::newRow("more threads than parts") << std::size_t{7} << std::size_t{2};
    }
    void every_part_once() {
        QFETCH(std::size_t, helpers);
        QFETCH(std::size_t, parts);
        ScanThreads threads(helpers);
        for (int run = 0; run < 20; ++run) {
            // Plain writes, each part to its own slot: the run's end must make them all seen.
            std::vector<int> runs(parts, 0);
            std::vector<int> ended(parts, 0);
            threads.run(parts, [&](std::size_t part) {
                ++runs[part];
                // Some work, so that the parts overlap.
                volatile std::size_t sum = 0;
                for (std::size_t i = 0; i < 20000; ++i)
                    sum = sum + i;
                ended[part] = 1;
            });
            for (std::size_t part = 0; part < parts; ++part) {
                QVERIFY2(runs[part] == 1, qPrintable(QStringLiteral("run %1, part %2 ran %3 times")
                                                         .arg(run)
                                                         .arg(part)
                                                         .arg(runs[part])));
                QVERIFY2(
                    ended[part] == 1,
                    qPrintable(QStringLiteral("run %1, part %2 had not ended").arg(run).arg(part)));
            }
        }
    }

    // Parts run on more than one thread when there are helpers and a part waits for another.
    void helpers_take_parts() {
        ScanThreads threads(2);
        std::atomic<int> arrived{0};
        threads.run(2, [&](std::size_t) {
            ++arrived;
            // Each part waits until both have begun, which only two threads can give.
            while (arrived.load() < 2)
                std::this_thread::yield();
        });
        QCOMPARE(arrived.load(), 2);
    }

    // The helpers take no signal, so a handler set up on the calling thread keeps its signals.
    void helpers_block_signals() {
        ScanThreads threads(2);
        std::atomic<int> blocked{0};
        std::atomic<int> arrived{0};
        threads.run(3, [&](std::size_t) {
            ++arrived;
            while (arrived.load() < 3)
                std::this_thread::yield();
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            if (sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1)
                ++blocked;
        });
        // The calling thread's own part sees its mask as it was: nothing blocked here.
        QCOMPARE(blocked.load(), 2);
        sigset_t mine;
        pthread_sigmask(SIG_SETMASK, nullptr, &mine);
        QCOMPARE(sigismember(&mine, SIGTERM), 0);
    }
};

QTEST_GUILESS_MAIN(TestScanThreads)
#include "test_scan_threads.moc"
