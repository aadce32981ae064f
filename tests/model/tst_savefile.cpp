/*
 * Checks wf::copyWholeFile in two ways: a successful copy leaves the target byte-for-byte equal to
 * the source, even when the target was longer, and a failed copy leaves the target's old content
 * in place. Each case runs in a fresh temporary folder. Each case ends by listing the folder's
 * files, hidden ones included, so no temporary file may be left beside the two.
 */
#include "base/Error.h"
#include "base/SaveFile.h"

#include "FileSizeLimit.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void copyReplacesTheFileWhole();
    void copyFailuresKeepTheFile_data();
    void copyFailuresKeepTheFile();
};

namespace {

// The generator is seeded with a fixed 7, so every call yields the same byte sequence. As a
// result, the 4 MiB target below already begins with the source's bytes, and the comparison turns
// on the 1,048,571-byte tail being cut away.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

// Larger than the copy's chunk and not a multiple of it, over a longer file.
void TestSaveFile::copyReplacesTheFileWhole()
{
    QTemporaryDir dir;
    const QByteArray bytes = randomBytes((3 << 20) + 5);
    QVERIFY(testfiles::writeBytes(dir.filePath("source"), bytes));
    QVERIFY(testfiles::writeBytes(dir.filePath("copy"), randomBytes(4 << 20)));
    wf::copyWholeFile(dir.filePath("source"), dir.filePath("copy"));
    QCOMPARE(testfiles::readBytes(dir.filePath("copy")), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy", "source"}));
}

void TestSaveFile::copyFailuresKeepTheFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("error"); // %1 the source, %2 the copy
    QTest::newRow("no source") << "missing" << false << "Cannot read %1: No such file or directory";
    QTest::newRow("source is a folder") << "folder" << false << "Cannot read %1: it is a folder";
#ifdef Q_OS_UNIX
    // A 1 MiB file size limit against a 3 MiB source makes the write fail after part of the data
    // has gone out.
    QTest::newRow("the copy is refused part of the way") << "source" << true << "Cannot write %2: File too large";
#endif
}

void TestSaveFile::copyFailuresKeepTheFile()
{
    QFETCH(QString, source);
    QFETCH(bool, limited);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(testfiles::writeBytes(dir.filePath("source"), randomBytes(3 << 20)));
    QVERIFY(testfiles::writeBytes(dir.filePath("copy"), "what was there"));
    QString message;
    {
#ifdef Q_OS_UNIX
        // The limit lives only inside this block, so it is gone before the files are read back for
        // the checks.
        std::optional<FileSizeLimit> limit;
        if (limited)
            limit.emplace(1 << 20);
#endif
        message = errorOf([&] { wf::copyWholeFile(dir.filePath(source), dir.filePath("copy")); });
    }
    // The message carries paths with native separators, so the expected text is built the same
    // way.
    error.replace("%1", QDir::toNativeSeparators(dir.filePath(source)))
        .replace("%2", QDir::toNativeSeparators(dir.filePath("copy")));
    QCOMPARE(message, error);
    // The target still holds its earlier bytes, not a partial copy.
    QCOMPARE(testfiles::readBytes(dir.filePath("copy")), QByteArray("what was there"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy", "source"}));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
