#include "base/Error.h"
#include "base/Task.h"
#include "net/WorkerThread.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

// Work on a thread of its own never ends the program with what it throws:
// the thread that waits gets it, as it would from a call of its own.
class TestTask : public QObject
{
    Q_OBJECT

private slots:
    void failuresReachTheOneWhoWaits_data()
    {
        QTest::addColumn<int>("kind"); // 0: wf::Error, 1: std::bad_alloc, 2: none
        QTest::newRow("a command's error") << 0;
        QTest::newRow("memory short") << 1;
        QTest::newRow("no failure") << 2;
    }

    void failuresReachTheOneWhoWaits()
    {
        QFETCH(int, kind);
        const auto work = [kind] {
            if (kind == 0)
                throw wf::Error(QStringLiteral("Cannot read the page"));
            if (kind == 1)
                throw std::bad_alloc();
        };
        const auto caught = [&](const std::function<void()> &wait) -> QString {
            try {
                wait();
            } catch (const wf::Error &e) {
                return e.message();
            } catch (const std::bad_alloc &) {
                return QStringLiteral("bad_alloc");
            }
            return QString();
        };
        const QString expected = kind == 0 ? "Cannot read the page" : kind == 1 ? "bad_alloc" : "";

        wf::Task task(work);
        QCOMPARE(caught([&] { task.wait(); }), expected);
        QVERIFY(task.finished());
        // Told once: a second wait returns at once.
        QCOMPARE(caught([&] { task.wait(); }), QString());

        // The FTP worker and the checksums run on the same helper, with the
        // calling thread processing its events meanwhile.
        bool ran = false;
        QCOMPARE(caught([&] {
                     QVERIFY(wf::runOnWorkerThread([&] {
                         ran = true;
                         work();
                     }));
                 }),
                 expected);
        QVERIFY(ran);
    }

    // A task nobody waits for is asked to stop and waited for when it goes;
    // what it threw is dropped there, since a destructor throws nothing.
    void droppedUnasked()
    {
        std::atomic<bool> sawCancel{false};
        std::atomic<wf::Task *> self{nullptr};
        {
            const auto task = std::make_unique<wf::Task>([&] {
                while (!self.load() || !self.load()->cancelled())
                    std::this_thread::yield();
                sawCancel = true;
                throw wf::Error(QStringLiteral("stopped"));
            });
            self = task.get();
        }
        QVERIFY(sawCancel);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "tst_task.moc"
