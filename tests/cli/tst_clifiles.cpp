// wrenfold-cli against what may stand in the place of its files: a named
// pipe, a folder, a link, a device, a file it may not read. Each is refused
// by name, and no run waits for ever; the first SIGTERM ends a run that
// waits on a server.

#include "app/Session.h"
#include "base/Error.h"
#include "log/SessionLog.h"
#include "net/CurlGlobal.h"

#include "CliRun.h"
#include "EventWait.h"
#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kPage = "<html>\n<!-- LINKSTART -->\nold list\n<!-- LINKEND -->\n</html>\n";

// Saves the default Setup in `folder` (see saveSetupFor()), with its
// local folder "Files" there holding alpha.zip.
void saveSetupWithFile(const QString &folder, const QString &host)
{
    saveSetupFor(folder, host);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testfiles::writeBytes(QDir(folder).filePath("Files/alpha.zip"), "alpha"));
}

// Puts an entry of `kind` in place of `path`. A link leads to a copy of
// what stood there (or to some bytes), outside the folder, in `outside`:
// following it would succeed. Returns what cannot be made here, or empty.
QString plant(const QString &kind, const QString &path, const QString &outside)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString copy = QDir(outside).filePath(QFileInfo(path).fileName());
    if (QFileInfo(path).isFile())
        QFile::rename(path, copy);
    else if (!QFileInfo::exists(copy))
        testfiles::writeBytes(copy, kPage);
    QFile::remove(path);
    if (kind == QLatin1String("link"))
        return QFile::link(copy, path) ? QString() : QStringLiteral("cannot make a link");
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path) ? QString() : QStringLiteral("cannot make a folder");
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("named pipe"))
        return ::mkfifo(name.constData(), 0600) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    // The system's endless source of zeros, /dev/zero, made anew.
    if (kind == QLatin1String("character device"))
        return ::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
                   ? QString()
                   : QStringLiteral("cannot make a device file here: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (kind == QLatin1String("unreadable")) {
        if (::geteuid() == 0)
            return QStringLiteral("root reads a file whatever its permissions say");
        if (!QFile::copy(copy, path) || ::chmod(name.constData(), 0) != 0)
            return QStringLiteral("cannot make an unreadable file");
        return QString();
    }
#endif
    return QStringLiteral("no %1 on this system").arg(kind);
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;

private slots:
    void everyFileRefusesWhatIsNoRegularFile_data();
    void everyFileRefusesWhatIsNoRegularFile();
    void firstSignalEndsARunOnASlowServer();
    void publishAllTellsOfTheSetupsItCannotRun();
    void refusedLogSaveNamesItsFile();
    void backupThatCannotBeWrittenNamesItsFile();
};

// Every file wrenfold-cli opens, with a command that opens it, and every
// kind of entry that is no regular file in its place: the run ends (never
// waits on the entry), fails, and names the file and what it is. Nothing is
// read through a link, and an items file that is none is not copied.
void TestCliFiles::everyFileRefusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("file"); // below the folder
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("server"); // "", "ftp" or "ftps"
    QTest::addColumn<QString>("kind");
    struct Opened
    {
        const char *name;
        const char *file;
        QStringList command;
        const char *server;
    };
    const QList<Opened> files = {
        {"setup lock", "WFDefault.lock", {"save"}, ""},
        {"page lock", "Backups/Files.html.lock", {"change"}, ""},
        {"setup", "WFDefault.wfs", {"show"}, ""},
        {"items", "WFDefault.wfi", {"show"}, ""},
        {"settings", "Wrenfold.wfa", {"show"}, ""},
        {"trust", "Wrenfold.trust", {"list"}, "ftps"},
        {"page", "Files.html", {"change"}, ""},
        {"backup", "Backups/Files.html.WFDefault.000001.2026-01-01_00-00-00Z", {"--force", "restore", "1"}, "ftp"},
        {"record", "Backups/Files.html.written", {"send"}, "ftp"},
        {"upload source", "Files/alpha.zip", {"upload", "alpha.zip"}, "ftp"},
    };
    for (const Opened &opened : files) {
        for (const char *kind : {"named pipe", "folder", "link", "character device", "unreadable"})
            QTest::addRow("%s: %s", opened.name, kind)
                << opened.file << opened.command << opened.server << QString::fromLatin1(kind);
    }
}

void TestCliFiles::everyFileRefusesWhatIsNoRegularFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, command);
    QFETCH(QString, server);
    QFETCH(QString, kind);
    FtpTestServer ftp;
    if (server == QLatin1String("ftp"))
        QVERIFY2(ftp.start(), qPrintable(ftp.errorString()));
    else if (server == QLatin1String("ftps"))
        QVERIFY2(ftp.startTls(), qPrintable(ftp.errorString()));
    // The page, and the folder that upload sends to.
    QVERIFY(server.isEmpty() || testfiles::writeBytes(ftp.filePath("Files.html"), kPage));
    QVERIFY(server.isEmpty() || QDir().mkpath(ftp.filePath("Files")));
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString folder = dir.path();
    saveSetupWithFile(folder, server.isEmpty()                  ? QStringLiteral("127.0.0.1:1")
                              : server == QLatin1String("ftps") ? ftp.tlsHost()
                                                                : ftp.host());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testfiles::writeBytes(folder + "/Files.html", kPage));
    QVERIFY(QDir().mkpath(folder + "/Backups"));
    const QString path = QDir(folder).filePath(file);
    if (const QString cannot = plant(kind, path, outside.path()); !cannot.isEmpty())
        QSKIP(qPrintable(cannot));
    const QByteArray outsideBefore = testfiles::readBytes(QDir(outside.path()).filePath(QFileInfo(path).fileName()));

    QStringList args{"--folder", folder};
    if (server == QLatin1String("ftps"))
        args << "--trust" << ftp.fingerprint();
    const Run run = runCli(args + command);
    const QString said = run.out + run.err;

    QVERIFY2(run.ended, qPrintable(said));
    QVERIFY2(run.exitCode != 0 && run.exitCode != -1, qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    if (kind != QLatin1String("unreadable"))
        QVERIFY2(said.contains(kind == QLatin1String("link") ? QStringLiteral("is a symbolic link") : "is a " + kind),
                 qPrintable(said));
    QCOMPARE(testfiles::readBytes(QDir(outside.path()).filePath(QFileInfo(path).fileName())), outsideBefore);
    QCOMPARE(QDir(folder).entryList({"*.unreadable"}, QDir::AllEntries | QDir::System), QStringList());
    if (server == QLatin1String("ftp"))
        QCOMPARE(testfiles::readBytes(ftp.filePath("Files.html")), kPage);
}

// A server that answers the download no more: the first SIGTERM cancels it,
// and the run logs off and ends with 143, long before the server would
// have answered.
void TestCliFiles::firstSignalEndsARunOnASlowServer()
{
    FtpTestServer server(FtpTestServer::kFaulty);
    QVERIFY2(server.start({"--stall-on", "RETR", "--stall-seconds", "600"}), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kPage));
    QTemporaryDir dir;
    saveSetupWithFile(dir.path(), server.host());
    if (QTest::currentTestFailed())
        return;

    QProcess process;
    process.start(QStringLiteral(WF_CLI_PATH), {"--folder", dir.path(), "get"});
    QString out;
    // The status line before the RETR is printed once the RETR is sent.
    while (!out.contains("SERVER: 213 ")) {
        QVERIFY2(process.waitForReadyRead(kEventWaitMs), qPrintable(out));
        out += QString::fromUtf8(process.readAllStandardOutput());
    }
    QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
    const bool ended = process.waitForFinished(kEventWaitMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(kEventWaitMs);
    }
    // The server still waits to answer: it is ended, not asked to stop.
    server.kill();
    out += QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());

    QVERIFY2(ended, qPrintable(out + err));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
    QVERIFY2(err.endsWith("Interrupted: SIGTERM stopped the command; the transfer under way was cancelled and "
                          "Wrenfold logged off (the status lines tell what was undone)\n"),
             qPrintable(err));
    // Cancelled, not timed out.
    QVERIFY2(out.contains("The FTP action was cancelled"), qPrintable(out));
    QVERIFY(!QFileInfo::exists(dir.filePath("Files.html")));
}

// publish --all runs every Setup it can and gives each setup file it
// cannot run (a link, a named pipe) its summary line, as a failure.
void TestCliFiles::publishAllTellsOfTheSetupsItCannotRun()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kPage));
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString folder = dir.path();
    saveSetupFor(folder, server.host());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::copy(folder + "/WFDefault.wfs", outside.filePath("Linked.wfs")));
    QVERIFY(QFile::link(outside.filePath("Linked.wfs"), folder + "/Linked.wfs"));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(folder + "/Piped.wfs").constData(), 0600), 0);
#endif

    const Run run = runCli({"--folder", folder, "publish", "--all"});

    QVERIFY2(run.ended, qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, 1);
    const QString link = QDir::toNativeSeparators(folder + "/Linked.wfs");
    QVERIFY2(run.out.contains("\nLinked: failed: " + link +
                              " is a symbolic link: Wrenfold does not read or write through links. Remove the link, "
                              "or put the file itself in its place\n"),
             qPrintable(run.out));
#ifdef Q_OS_UNIX
    QVERIFY2(run.out.contains("\nPiped: failed: " + QDir::toNativeSeparators(folder + "/Piped.wfs") +
                              " is a named pipe, not a regular file: Wrenfold reads and writes only regular files. "
                              "Remove it, or put the file itself in its place\n"),
             qPrintable(run.out));
#endif
    QVERIFY2(run.out.endsWith("\nWFDefault: published\n"), qPrintable(run.out));
    QVERIFY(!run.out.contains("== Linked") && !run.out.contains("== Piped"));
}

// The status log that the window's Save writes is not written through a
// link in its place, and the refusal names the file.
void TestCliFiles::refusedLogSaveNamesItsFile()
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString log = dir.filePath("Weblog.txt");
    QVERIFY(QFile::link(outside.filePath("elsewhere.txt"), log));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    QVERIFY(session.startUp());
    QString message;
    try {
        session.saveLog(session.lTrace());
    } catch (const wf::Error &e) {
        message = e.message();
    }
    QCOMPARE(message, "Cannot write " + QDir::toNativeSeparators(log) +
                          ": it is a symbolic link, and Wrenfold does not read or write through links");
    QVERIFY(!QFileInfo::exists(outside.filePath("elsewhere.txt")));
}

// Get File on a folder whose Backups is full: the page is fetched, and the
// warning that no backup could be kept names the backup's file.
void TestCliFiles::backupThatCannotBeWrittenNamesItsFile()
{
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kPage + QByteArray(64 * 1024, ' ')));
    QTemporaryDir dir;
    saveSetupWithFile(dir.path(), server.host());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(dir.filePath("Backups")));
    SmallFileSystem backups(512, dir.filePath("Backups"));
    if (!backups.isValid())
        QSKIP(qPrintable(backups.errorString()));
    QVERIFY(backups.fill());
    // One page of the file system free: room for the page's lock, and for
    // nothing more.
    QFile filler(backups.path() + "/filler");
    QVERIFY(filler.resize(filler.size() - 4096));

    const Run run = runCli({"--folder", dir.path(), "get"});

    QVERIFY2(run.ended, qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, 1);
    const QRegularExpression named(
        QRegularExpression::escape("No backup of the page could be kept: Cannot write " +
                                   QDir::toNativeSeparators(dir.filePath("Backups/Files.html.WFDefault.000001."))) +
        "[0-9_-]+Z: No space left on device");
    QVERIFY2(named.match(run.err).hasMatch(), qPrintable(run.err));
    QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")), testfiles::readBytes(server.filePath("Files.html")));
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_clifiles.moc"
