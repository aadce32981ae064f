// Replays the inputs with which fuzzing once found a fault. Each folder of
// tests/data/regressions is named after the fuzz target that found its
// inputs, and every input goes through that target's check again.

#include "ReaderChecks.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Check = QString (*)(const QString &, QByteArrayView);

struct Target
{
    const char *name;
    Check check;
};

const Target kTargets[] = {
    {"fuzz_setupfile", wf::fuzz::checkSetupFile},
    {"fuzz_itemsfile", wf::fuzz::checkItemsFile},
    {"fuzz_appsettingsfile", wf::fuzz::checkAppSettingsFile},
    {"fuzz_pagemerge", wf::fuzz::checkPageMerge},
};

} // namespace

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void savedInputs_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        const QDir regressions(QStringLiteral(WF_TEST_DATA "/regressions"));
        for (int t = 0; t < int(std::size(kTargets)); ++t) {
            const QDir folder(regressions.filePath(QString::fromLatin1(kTargets[t].name)));
            for (const QString &input : folder.entryList(QDir::Files, QDir::Name))
                QTest::addRow("%s/%s", kTargets[t].name, qPrintable(input)) << t << folder.filePath(input);
        }
        QVERIFY2(regressions.exists(), qPrintable(regressions.path()));
    }

    void savedInputs()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QTemporaryDir folder;
        QCOMPARE(kTargets[target].check(folder.path(), file.readAll()), QString());
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
