#include "base/Error.h"
#include "base/FileHash.h"
#include "base/SaveFile.h"
#include "base/SyncAhead.h"

#include "FileSizeLimit.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void copyReplacesTheFileWhole();
    void copyFailuresKeepTheFile_data();
    void copyFailuresKeepTheFile();
    void fileHashes();
    void hashAheadSeesAChangedFile();
    void replacedWithoutWaiting();
    void syncAheadTellsAFailedSync();
};

namespace {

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
        std::optional<FileSizeLimit> limit;
        if (limited)
            limit.emplace(1 << 20);
#endif
        message = errorOf([&] { wf::copyWholeFile(dir.filePath(source), dir.filePath("copy")); });
    }
    error.replace("%1", QDir::toNativeSeparators(dir.filePath(source)))
        .replace("%2", QDir::toNativeSeparators(dir.filePath("copy")));
    QCOMPARE(message, error);
    QCOMPARE(testfiles::readBytes(dir.filePath("copy")), QByteArray("what was there"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy", "source"}));
}

// Files' SHA-256: the known values of the standard's examples, and a file
// of several read blocks and a part, against Qt's own implementation.
void TestSaveFile::fileHashes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file");
    const auto hashOf = [&](const QByteArray &bytes) {
        testfiles::writeBytes(path, bytes);
        return wf::sha256OfFile(path);
    };
    QCOMPARE(hashOf(QByteArray()), QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    QCOMPARE(hashOf("abc"), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QByteArray large = randomBytes((3 << 20) + 123);
    QCOMPARE(hashOf(large), QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex());

    QCOMPARE(errorOf([&] { wf::sha256OfFile(dir.filePath("missing")); }),
             QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(dir.filePath("missing")));
}

// The hash taken beside other work is the file's, and a file changed or
// replaced meanwhile, or missing, is an error; a hash held back is still
// given, and one dropped unasked stops.
void TestSaveFile::hashAheadSeesAChangedFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page");
    const QByteArray bytes = randomBytes((3 << 20) + 7);
    QVERIFY(testfiles::writeBytes(path, bytes));
    const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    {
        wf::FileHashAhead hash(path);
        hash.hold(true);
        hash.checkUnchanged();
        QCOMPARE(hash.result(), expected);
        QVERIFY(testfiles::writeBytes(path, "changed once the hash was given"));
        QCOMPARE(hash.result(), expected);
    }
    const QString changed =
        QDir::toNativeSeparators(path) + QStringLiteral(" was changed by another program while Wrenfold read it");
    QVERIFY(testfiles::writeBytes(path, bytes));
    {
        wf::FileHashAhead hash(path);
        QVERIFY(testfiles::writeBytes(path, bytes + "more"));
        QCOMPARE(errorOf([&] { hash.checkUnchanged(); }), changed);
        QCOMPARE(errorOf([&] { hash.result(); }), changed);
    }
    QVERIFY(testfiles::writeBytes(path, bytes));
    {
        wf::FileHashAhead hash(path);
        QVERIFY(testfiles::writeBytes(dir.filePath("other"), bytes));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(dir.filePath("other"), path));
        QCOMPARE(errorOf([&] { hash.result(); }), changed);
    }
    {
        wf::FileHashAhead hash(dir.filePath("missing"));
        QCOMPARE(errorOf([&] { hash.result(); }), QStringLiteral("Cannot read %1: No such file or directory")
                                                      .arg(QDir::toNativeSeparators(dir.filePath("missing"))));
    }
    const wf::FileHashAhead dropped(path);
}

// Whole or not at all, as saveWholeFile(): the file made, then replaced by
// a longer and a shorter text; a write the system refuses part of the way
// and a link in the file's place leave the file as it was, and nothing else.
void TestSaveFile::replacedWithoutWaiting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("record");
    const auto filesThere = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    for (const QByteArray &bytes : {QByteArray("first"), randomBytes((1 << 20) + 3), QByteArray("x")}) {
        wf::saveWholeFileWithoutWaiting(path, bytes);
        QCOMPARE(testfiles::readBytes(path), bytes);
        QCOMPARE(filesThere(), QStringList{"record"});
    }
#ifdef Q_OS_UNIX
    {
        const FileSizeLimit limit(1 << 20);
        QCOMPARE(errorOf([&] { wf::saveWholeFileWithoutWaiting(path, randomBytes(3 << 20)); }),
                 QStringLiteral("File too large"));
    }
    QCOMPARE(testfiles::readBytes(path), QByteArray("x"));
    QCOMPARE(filesThere(), QStringList{"record"});
    QVERIFY(QFile::link(path, dir.filePath("link")));
    QCOMPARE(errorOf([&] { wf::saveWholeFileWithoutWaiting(dir.filePath("link"), "y"); }),
             QStringLiteral("it is a symbolic link, and Wrenfold does not read or write through links"));
    QCOMPARE(testfiles::readBytes(path), QByteArray("x"));
    QVERIFY(QFileInfo(dir.filePath("link")).isSymLink());
#endif
}

// The syncs on the way are asked for every SyncAhead::kStep bytes, and one
// that fails is told by finish(): the file's own sync would not see it again.
void TestSaveFile::syncAheadTellsAFailedSync()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QFile file(dir.filePath("page"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("some bytes"), 10);
    {
        wf::SyncAhead sync(file.handle());
        for (qint64 total : {qint64(1), wf::SyncAhead::kStep, 2 * wf::SyncAhead::kStep, 3 * wf::SyncAhead::kStep})
            sync.written(total);
        QCOMPARE(sync.finish(), QString());
    }
    // A pipe cannot be synced.
    int pipe[2];
    QCOMPARE(::pipe(pipe), 0);
    for (const qint64 total : {wf::SyncAhead::kStep - 1, wf::SyncAhead::kStep}) {
        wf::SyncAhead sync(pipe[1]);
        sync.written(total);
        QCOMPARE(sync.finish(), total < wf::SyncAhead::kStep ? QString() : QStringLiteral("Invalid argument"));
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
#else
    QSKIP("the syncs on the way are Linux's");
#endif
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
