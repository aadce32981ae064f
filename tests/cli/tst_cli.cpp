#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "base/Error.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/SetupFile.h"
#include "net/CurlGlobal.h"

#include "CliRun.h"
#include "FtpTestServer.h"
#include "HttpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "TestFiles.h"
#include "TransferLines.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <pty.h>
#include <unistd.h>

namespace {

const QByteArray kStalePage = "<html>\n<!-- LINKSTART -->\nold list\n<!-- LINKEND -->\n</html>\n";

// A test FTP server holding the stale page, and a Wrenfold folder whose
// Setup points at it. The server's arguments go to scripts/ftpserver.py.
struct Site
{
    FtpTestServer server;
    QTemporaryDir dir;

    explicit Site(const QStringList &serverArguments = {})
    {
        QVERIFY2(server.start(serverArguments), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kStalePage));
        saveSetupFor(dir.path(), server.host());
    }
};

// What Change File makes of the stale page's list for the item Alpha.
const QString kStaleToCurrent = "@@ -1,5 +1,10 @@\n <html>\n <!-- LINKSTART -->\n-old list\n"
                                "+<strong>Alpha</strong>\n+   \n+   <br />\n+<br />\n"
                                "+&nbsp;<a href=\"http://www.example.com/Files/alpha.zip\">alpha.zip</a></a>\n"
                                "+<br /><br />\n <!-- LINKEND -->\n </html>\n";

// Every file below `folder` with its bytes, links as links (not followed):
// what a test compares before and after to see that nothing there changed.
QByteArray treeDigest(const QString &folder)
{
    QByteArray digest;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        digest += path.toUtf8() + '\n';
        if (info.isSymLink())
            digest += "-> " + info.symLinkTarget().toUtf8() + '\n';
        else if (info.isFile())
            digest += QCryptographicHash::hash(testfiles::readBytes(path), QCryptographicHash::Sha256).toHex() + '\n';
    }
    return digest;
}

// Gives the Setup saved in `folder` the Filename `fileName`.
void setFilename(const QString &folder, const QString &fileName)
{
    const QString setup = QDir(folder).filePath("WFDefault.wfs");
    QByteArray bytes = testfiles::readBytes(setup);
    QVERIFY(bytes.contains("<FileName>Files.html</FileName>"));
    bytes.replace("<FileName>Files.html</FileName>", "<FileName>" + fileName.toUtf8() + "</FileName>");
    QVERIFY(testfiles::writeBytes(setup, bytes));
}

// A run of wrenfold-cli that is still going: a test acts at a moment that
// its status lines announce.
struct RunningCli
{
    QProcess process;
    QString out;

    // Starts it and reads its status lines until one begins with `line`;
    // false when it ended first.
    bool startAndWaitFor(const QStringList &args, const QString &line)
    {
        process.start(QStringLiteral(WF_CLI_PATH), args);
        for (;;) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(60000))
                    return false;
            }
            out += QString::fromUtf8(process.readLine());
            if (out.section(QLatin1Char('\n'), -2, -2).startsWith(line))
                return true;
        }
    }

    Run finish()
    {
        const bool ended = process.waitForFinished(kEventWaitMs);
        out += QString::fromUtf8(process.readAllStandardOutput());
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, out,
                QString::fromUtf8(process.readAllStandardError()), ended};
    }
};

// A local page big enough that sending it to a server that reads 64 KiB a
// second lasts a minute: long past the moment the test acts on. It is sent
// with --force: it was never fetched into the test's folder.
const QStringList kSlowUploads = {"--read-limit", "65536"};
QByteArray bigPage()
{
    return "<html>\n<!-- LINKSTART -->\n" + QByteArray(4 << 20, 'x') + "\n<!-- LINKEND -->\n</html>\n";
}

// What a run of wrenfold-cli with `args` writes to its standard error when
// that is a terminal (a pseudo-terminal of the test's own); it ends within
// the suite's bound.
QByteArray stderrOnATerminal(const QStringList &args)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    QProcess process;
    process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    process.start(QStringLiteral(WF_CLI_PATH), args);
    process.waitForFinished(60000);
    ::close(slave);
    // All of it is waiting in the terminal's buffer; reading on after the
    // last byte fails (EIO) rather than waits, since no one holds the
    // other side any more.
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(master);
    return text;
}

// How a process of this test program is named in a Setup's lock.
QString inUseByThisTest(const QString &setup)
{
    return QStringLiteral("The Setup \"%1\" is in use by %2 (process %3 on %4).")
        .arg(setup, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
             QString::number(QCoreApplication::applicationPid()), QSysInfo::machineHostName());
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;

private slots:
    void saveOnEmptyFolderWritesDefaultSetup();
    void changeMergesThePage();
    void failuresAndUsage_data();
    void failuresAndUsage();
    void versionBeforeTheCommand_data();
    void versionBeforeTheCommand();
    void helpNamesEveryCommandAndOption();
    void showMasksPassword();
    void generatePrintsTheList();
    void publishEndToEnd();
    void getRefusesAPageOfAnotherSize_data();
    void getRefusesAPageOfAnotherSize();
    void diffAndCheck();
    void restoreAndVerify();
    void trustOnlyWhenTold();
    void hostileSetups_data();
    void hostileSetups();
    void plantedLinks();
    void changeOnTheServerBetweenRuns();
    void pageWithoutMarkers();
    void setupInUseRefusesWriters();
    void setupsWithOneFilenameTakeTurns();
    void lockOfAKilledRunIsTakenOver();
    void interruptedSendLeavesTheOldPage_data();
    void interruptedSendLeavesTheOldPage();
    void serverTextNeverActsOnTheTerminal();
    void noCoreDumps();
    void releaseEndToEnd();
    void releaseWhenThePageStepFails();
    void releaseDryRunChangesNothing();
    void releaseDateIsTheSameInEveryLocale_data();
    void releaseDateIsTheSameInEveryLocale();
    void releaseRunAgainUpdatesTheItem();
    void releaseOfAFileChangedWhileItIsSent();
    void publishAllWithOneFailing();
    void plainFtpWarnedOncePerRun();
    void markerInAnItemIsRefused();
    void releaseRefusedBeforeAnythingIsCopied();
    void uploadRefusesALink();
    void checkFilesExitStatus_data();
    void checkFilesExitStatus();
    void publishWithAMissingFile();
    void linksAreCheckedOnlyWhenAsked();
};

void TestCli::saveOnEmptyFolderWritesDefaultSetup()
{
    QTemporaryDir dir;
    const Run run = runCli({"--folder", dir.path(), "save"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(testfiles::readBytes(dir.filePath("WFDefault.wfs")).contains("<FileName>Files.html</FileName>"));
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfi")),
             QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Links/>"));
    QVERIFY(QFileInfo(dir.filePath("Files")).isDir());
    QVERIFY(!QFileInfo::exists(dir.filePath("Wrenfold.wfa"))); // the CLI never runs the close steps
    QCOMPARE(run.err, QStringLiteral("warning: Settings file \"WFDefault\" saved successfully.\n"));
}

void TestCli::changeMergesThePage()
{
    QTemporaryDir dir;
    QVERIFY(runCli({"--folder", dir.path(), "save"}).exitCode == 0);
    QFile page(dir.filePath("Files.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // An old list long enough that its "deleted" lines fill more than one
    // write of the status output.
    constexpr int kOldLines = 100000;
    page.write("<html>\n<!-- LINKSTART -->\n");
    for (int i = 0; i < kOldLines; ++i)
        page.write("old list\n");
    page.write("<!-- LINKEND -->\n</html>\n");
    page.close();

    const Run run = runCli({"--folder", dir.path(), "--setup", "WFDefault", "change"});
    QCOMPARE(run.exitCode, 0);
    QString expected = QStringLiteral("Start Line found at : 2\nEnd Line found at : %1\n").arg(kOldLines + 3);
    for (int i = 0; i < kOldLines; ++i)
        expected += QStringLiteral("Line : %1 deleted.\n").arg(i + 3);
    expected +=
        QStringLiteral("File change completed.: \nINFO: Change File: 0 lines added, %1 removed\n").arg(kOldLines);
    QCOMPARE(run.out, expected);
    QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")),
             QByteArray("<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n"));
}

void TestCli::failuresAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errStart");
    QTest::newRow("missing page") << QStringList{"change"} << 1 << "error: Cannot open file ";
    QTest::newRow("unknown setup") << QStringList{"--setup", "Nope", "show"} << 1
                                   << "error: There is no Setup \"Nope\"";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "wrenfold-cli: unknown command";
    QTest::newRow("no command") << QStringList{} << 2 << "wrenfold-cli: no command given";
    QTest::newRow("unknown option") << QStringList{"--frob", "show"} << 2 << "wrenfold-cli: Unknown option";
    QTest::newRow("restore of no number")
        << QStringList{"restore", "0"} << 2 << "wrenfold-cli: restore takes the number of a backup";
    QTest::newRow("restore of no own number")
        << QStringList{"restore", "#first"} << 2 << "wrenfold-cli: restore takes the number of a backup";
    QTest::newRow("restore of a name without backups")
        << QStringList{"restore", "first"} << 1 << "error: There is no backup of Files.html";
    QTest::newRow("restore of two") << QStringList{"restore", "1", "2"} << 2
                                    << "wrenfold-cli: the command \"restore\" takes one argument";
    // An option that the command does not take: the sentence names the
    // commands that take it and the command given.
    QTest::newRow("--force without sending")
        << QStringList{"--force", "check"} << 2
        << "wrenfold-cli: --force goes with save, send, publish, release and restore N, not with check\n";
    QTest::newRow("--verify with a listing")
        << QStringList{"--verify", "restore"} << 2
        << "wrenfold-cli: --verify goes with send, publish, release and restore N, not with restore\n";
    QTest::newRow("release's option after another command")
        << QStringList{"show", "--title", "T"} << 2 << "wrenfold-cli: --title goes with release, not with show\n";
    QTest::newRow("--all with --setup") << QStringList{"--all", "--setup", "Beta", "publish"} << 2
                                        << "wrenfold-cli: --all runs every Setup: it does not go with --setup\n";
    QTest::newRow("a dry run that would send")
        << QStringList{"release", "a.zip", "--dry-run", "--verify"} << 2
        << "wrenfold-cli: --dry-run changes nothing: it does not go with --verify\n";
    QTest::newRow("upload of a path") << QStringList{"upload", "sub/a.zip"} << 2
                                      << "wrenfold-cli: \"sub/a.zip\" is a path: upload takes the names of files";
    QTest::newRow("release of nothing") << QStringList{"release", "--version", "2.0"} << 2
                                        << "wrenfold-cli: the command \"release\" needs at least one file name\n";
    QTest::newRow("help of no command") << QStringList{"help", "frobnicate"} << 2
                                        << "wrenfold-cli: unknown command \"frobnicate\"\n";
    QTest::newRow("restore of a missing backup")
        << QStringList{"restore", "1"} << 1 << "error: There is no backup of Files.html";
}

void TestCli::failuresAndUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, errStart);
    QTemporaryDir dir;
    const Run run = runCli(QStringList{"--folder", dir.path()} + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.startsWith(errStart), qPrintable(run.err));
}

// --version before the command (or without one) is the program's; after
// the command it is release's (see "release of nothing" above).
void TestCli::versionBeforeTheCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("alone") << QStringList{"--version"};
    QTest::newRow("after an option with a value") << QStringList{"--setup", "--version", "--version"};
    QTest::newRow("before a command") << QStringList{"--version", "release", "a.zip"};
}

void TestCli::versionBeforeTheCommand()
{
    QFETCH(QStringList, args);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, "wrenfold-cli " + wf::programVersion() + "\n");
    QCOMPARE(run.err, QString());
}

// --help, help COMMAND and COMMAND --help come from the table that
// --list-commands and --list-options list, as do the checks of the man page
// and the completion script.
void TestCli::helpNamesEveryCommandAndOption()
{
    const Run commands = runCli({"--list-commands"});
    const Run options = runCli({"--list-options"});
    QCOMPARE(commands.exitCode, 0);
    QCOMPARE(options.exitCode, 0);
    const QStringList commandNames = commands.out.split('\n', Qt::SkipEmptyParts);
    const QStringList optionNames = options.out.split('\n', Qt::SkipEmptyParts);
    QVERIFY(commandNames.contains("release") && commandNames.contains("help"));
    QVERIFY(optionNames.contains("--dry-run") && optionNames.contains("--help"));
    QVERIFY(!optionNames.contains("--list-commands"));

    const Run help = runCli({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: wrenfold-cli "));
    QCOMPARE(runCli({"help"}).out, help.out);
    const QString commandList = help.out.section("\nCommands:\n", 1).section("\n\n", 0, 0);
    for (const QString &name : commandNames) {
        QVERIFY2(commandList.contains(QRegularExpression("^  " + name + "( |$)", QRegularExpression::MultilineOption)),
                 qPrintable(name));
        const Run own = runCli({"help", name});
        QCOMPARE(own.exitCode, 0);
        QVERIFY2(own.out.startsWith("Usage: wrenfold-cli "), qPrintable(own.out));
        QVERIFY2(own.out.contains(" " + name), qPrintable(own.out));
        QCOMPARE(runCli({name, "--help"}).out, own.out);
    }
    for (const QString &option : optionNames)
        QVERIFY2(
            help.out.contains(QRegularExpression("^  (-h, )?" + option + "( |$)", QRegularExpression::MultilineOption)),
            qPrintable(option));
    // The writers named as holding the lock are the table's.
    QVERIFY(QString(help.out).replace('\n', ' ').contains(
        "(change, save, set, new, get, send, publish, release, restore N) holds the Setup's lock"));

    // A command's help names the options it takes, and no other.
    const Run release = runCli({"help", "release"});
    QVERIFY(release.out.startsWith("Usage: wrenfold-cli [OPTIONS] release FILE...\n"));
    for (const char *option : {"--folder DIR", "--force", "--verify", "--version V", "--dry-run"})
        QVERIFY2(release.out.contains(QStringLiteral("\n  ") + option + ' '), option);
    QVERIFY(!release.out.contains("--all"));
    const Run restore = runCli({"help", "restore"});
    QVERIFY(restore.out.startsWith("Usage: wrenfold-cli [OPTIONS] restore [N]\n"));
    QVERIFY(restore.out.contains("\n  restore #S the same"));
    QVERIFY(!restore.out.contains("--title"));
}

void TestCli::showMasksPassword()
{
    QTemporaryDir dir;
    const Run run = runCli({"--folder", dir.path(), "show"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("\nFTPPassword=********\n"));
    QVERIFY(!run.out.contains("password"));
    QVERIFY(run.out.startsWith("StartTag=<!-- LINKSTART -->\n"));
}

void TestCli::generatePrintsTheList()
{
    QTemporaryDir dir;
    QFile items(dir.filePath("WFDefault.wfi"));
    QVERIFY(items.open(QIODevice::WriteOnly));
    items.write("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Links><Link><Order>1</Order><Title>Caf\xE9"
                "</Title><FileName>a.zip</FileName></Link></Links>");
    items.close();
    const Run run = runCli({"--folder", dir.path(), "generate"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString::fromUtf8("<strong>Caf\xC3\xA9</strong>\n   \n   <br />\n<br />\n"
                                        "&nbsp;<a href=\"http://www.example.com/Files/a.zip\">a.zip</a></a>\n"
                                        "<br /><br />\n"));
}

void TestCli::publishEndToEnd()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    FtpTestServer &server = site.server;
    const QTemporaryDir &dir = site.dir;

    const Run run = runCli({"--folder", dir.path(), "publish"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(run.out.contains("Finished download\n"));
    QVERIFY(run.out.contains("File change completed.: \n"));
    QVERIFY(run.out.contains("Finished upload\n"));
    QVERIFY(run.out.contains("CLIENT: QUIT\n"));
    QVERIFY(!run.out.contains(FtpTestServer::kPassword));
    const QByteArray published = testfiles::readBytes(server.filePath("Files.html"));
    QVERIFY(published.contains("<!-- LINKSTART -->\r\n<strong>Alpha</strong>\r\n"));
    QVERIFY(!published.contains("old list"));

    const Run list = runCli({"--folder", dir.path(), "list"});
    QCOMPARE(list.exitCode, 0);
    QVERIFY(list.out.endsWith("Files.html\n"));

    // A log-on that fails makes the command fail, though the window's Log On
    // only reports it.
    server.stop();
    const Run failed = runCli({"--folder", dir.path(), "get"});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.startsWith("error: Nothing answers at 127.0.0.1 port "), qPrintable(failed.err));
    QVERIFY(failed.out.contains("EXCEPTION: Nothing answers at 127.0.0.1 port "));
}

void TestCli::getRefusesAPageOfAnotherSize_data()
{
    QTest::addColumn<int>("offBy");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<int>("code");
    // The page on the server has 60 bytes.
    QTest::newRow("SIZE smaller than the page")
        << -10 << "The server told a size of 50 Bytes for Files.html but sent 60 Bytes; the local copy stays as it was"
        << 8;
    QTest::newRow("SIZE larger than the page")
        << 10 << "The server told a size of 70 Bytes for Files.html but sent 60 Bytes; the local copy stays as it was"
        << 18;
}

// A server whose SIZE disagrees with the page it sends: the page is read to
// its end, not cut at the size told, and neither is taken. The local page
// stays as it was, no backup is kept, and get fails saying so.
void TestCli::getRefusesAPageOfAnotherSize()
{
    QFETCH(int, offBy);
    QFETCH(QString, sentence);
    QFETCH(int, code);
    FtpTestServer server(FtpTestServer::kFaulty);
    QVERIFY2(server.start({"--size-off-by", QString::number(offBy)}), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kStalePage));
    QTemporaryDir dir;
    saveSetupFor(dir.path(), server.host());
    if (QTest::currentTestFailed())
        return;
    const QByteArray local = "<html>\n<!-- LINKSTART -->\nthe local list\n<!-- LINKEND -->\n</html>\n";
    QVERIFY(testfiles::writeBytes(dir.filePath("Files.html"), local));

    const Run run = runCli({"--folder", dir.path(), "get"});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("error: %1. [FTP error %2]\n").arg(sentence).arg(code));
    QVERIFY2(run.out.contains(QStringLiteral("ERR Event: %1%2\n").arg(code).arg(sentence)), qPrintable(run.out));
    QVERIFY(!run.out.contains("Finished download"));
    QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")), local);
    QCOMPARE(QDir(dir.filePath("Backups")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// diff shows what change would do to the local page; check does the same for
// the page on the server and tells by its exit status whether it is stale.
// Neither changes a page or keeps a backup.
void TestCli::diffAndCheck()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const FtpTestServer &server = site.server;
    const QTemporaryDir &dir = site.dir;
    QVERIFY(testfiles::writeBytes(dir.filePath("Files.html"), kStalePage));

    const Run diff = runCli({"--folder", dir.path(), "diff"});
    QCOMPARE(diff.exitCode, 0);
    QCOMPARE(diff.out, "--- Files.html\n+++ Files.html (after Change File)\n" + kStaleToCurrent);
    QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")), kStalePage);

    const Run stale = runCli({"--folder", dir.path(), "check"});
    QCOMPARE(stale.exitCode, 1);
    QVERIFY2(stale.out.endsWith("--- Files.html (on the server)\n+++ Files.html (with the list)\n" + kStaleToCurrent),
             qPrintable(stale.out));
    QVERIFY(stale.out.contains(
        "The page on the server does not carry the list: 6 lines added, 1 removed by Change File\n"));
    QCOMPARE(testfiles::readBytes(server.filePath("Files.html")), kStalePage);
    QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")), kStalePage);
    QVERIFY(!QFileInfo::exists(dir.filePath("Backups")));

    QCOMPARE(runCli({"--folder", dir.path(), "publish"}).exitCode, 0);
    const Run current = runCli({"--folder", dir.path(), "check"});
    QCOMPARE(current.exitCode, 0);
    QVERIFY2(current.out.contains("\nThe page on the server carries the list\n"), qPrintable(current.out));
    QVERIFY(!current.out.contains("@@"));
    const Run noDiff = runCli({"--folder", dir.path(), "diff"});
    QCOMPARE(noDiff.exitCode, 0);
    QCOMPARE(noDiff.out, QString());
}

// restore lists the backups that get kept and sends one back; publish
// --verify fetches the page from its URL afterwards.
void TestCli::restoreAndVerify()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const FtpTestServer &server = site.server;
    const QTemporaryDir &dir = site.dir;
    QTemporaryDir staleSite;
    QVERIFY(testfiles::writeBytes(staleSite.filePath("Files.html"), kStalePage));
    HttpTestServer web;
    HttpTestServer staleWeb;
    QVERIFY2(web.start(server.filePath(QString())), qPrintable(web.errorString()));
    QVERIFY2(staleWeb.start(staleSite.path()), qPrintable(staleWeb.errorString()));
    saveSetupFor(dir.path(), server.host(), web.url("Files.html"));
    if (QTest::currentTestFailed())
        return;

    const Run published = runCli({"--folder", dir.path(), "--verify", "publish"});
    QCOMPARE(published.exitCode, 0);
    QVERIFY2(published.out.contains("Verified: the page at " + web.url("Files.html") + " carries the new list\n"),
             qPrintable(published.out));

    // A get after the listing moves "restore 1" on to the newer backup;
    // the backup's own number and its file name stay with it.
    const Run listed = runCli({"--folder", dir.path(), "restore"});
    QCOMPARE(listed.exitCode, 0);
    const QRegularExpression line("^1  #1  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  60 Bytes  "
                                  "(Files\\.html\\.WFDefault\\.000001\\.[0-9_-]+Z)\n$");
    const QRegularExpressionMatch first = line.match(listed.out);
    QVERIFY2(first.hasMatch(), qPrintable(listed.out));
    const QByteArray livePage = testfiles::readBytes(server.filePath("Files.html"));
    QCOMPARE(runCli({"--folder", dir.path(), "get"}).exitCode, 0);
    const Run relisted = runCli({"--folder", dir.path(), "restore"});
    QVERIFY2(relisted.out.startsWith("1  #2  ") && relisted.out.contains("\n2  #1  ") &&
                 relisted.out.endsWith("  " + first.captured(1) + "\n"),
             qPrintable(relisted.out));

    const Run restored = runCli({"--folder", dir.path(), "restore", "#1"});
    QCOMPARE(restored.exitCode, 0);
    QCOMPARE(testfiles::readBytes(server.filePath("Files.html")), kStalePage);
    QVERIFY(restored.out.contains("Finished restore\n"));
    const Run byName =
        runCli({"--folder", dir.path(), "restore", relisted.out.section("  ", 4, 4).section('\n', 0, 0)});
    QCOMPARE(byName.exitCode, 0);
    QCOMPARE(testfiles::readBytes(server.filePath("Files.html")), livePage);
    const Run gone = runCli({"--folder", dir.path(), "restore", "#3"});
    QCOMPARE(gone.exitCode, 1);
    QCOMPARE(gone.err, "error: There is no backup #3 of Files.html (restore lists the backups kept)\n");
    QCOMPARE(testfiles::readBytes(server.filePath("Files.html")), livePage);

    // A page that the web server does not serve as sent fails the command,
    // though it was sent.
    saveSetupFor(dir.path(), server.host(), staleWeb.url("Files.html"));
    if (QTest::currentTestFailed())
        return;
    const Run unverified = runCli({"--folder", dir.path(), "--verify", "publish"});
    QCOMPARE(unverified.exitCode, 1);
    QVERIFY2(unverified.err.startsWith("warning: The page at " + staleWeb.url("Files.html") +
                                       " does not carry the new list: line 1 of the list is \"old list\""),
             qPrintable(unverified.err));
    QVERIFY(testfiles::readBytes(server.filePath("Files.html")).contains("<strong>Alpha</strong>"));
}

// The command line never trusts a server on its own: it prints the unknown
// certificate and refuses; --trust with that fingerprint accepts it for one
// run, and nothing is stored.
void TestCli::trustOnlyWhenTold()
{
    FtpTestServer server;
    QVERIFY2(server.startTls(), qPrintable(server.errorString()));
    QTemporaryDir dir;
    saveSetupFor(dir.path(), server.tlsHost());
    if (QTest::currentTestFailed())
        return;

    const Run refused = runCli({"--folder", dir.path(), "list"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith("warning: The certificate of " + server.host()), qPrintable(refused.err));
    QVERIFY(refused.err.contains("--trust " + server.fingerprint() + "\n"));
    QVERIFY(refused.err.contains("error: Not logged on: the certificate of"));
    // The question's lines stay lines, not escaped line feeds.
    QVERIFY2(!refused.err.contains("\\x0a"), qPrintable(refused.err));
    QVERIFY(!refused.out.contains("CLIENT: USER"));

    const Run trusted = runCli({"--folder", dir.path(), "--trust", server.fingerprint().toLower(), "list"});
    QCOMPARE(trusted.exitCode, 0);
    QVERIFY(trusted.out.contains("INFO: Transport: FTP over TLS"));
    QVERIFY(trusted.out.contains(" trusted for this log-on\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath("Wrenfold.trust")));
    for (const Run &run : {refused, trusted})
        QVERIFY(!run.out.contains(FtpTestServer::kPassword) && !run.err.contains(FtpTestServer::kPassword));
}

// A Filename or --setup that would lead out of the Wrenfold folder, or a
// link in the page's place, is refused by every command that touches the
// page: a message, a failing exit, and nothing outside the folder read or
// changed (a "victim" folder beside it, and the page on the server).
void TestCli::hostileSetups_data()
{
    QTest::addColumn<QString>("fileName"); // VICTIM: the victim folder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("pageIsALink");
    QTest::addColumn<QString>("error");
    const QString climbs = "climbs out of its folder";
    const QString fullPath = "is a full path";
    const QString link = "is a symbolic link";
    const QString badSetup = "error: There can be no Setup";
    for (const char *command : {"get", "send", "change", "diff", "check", "restore 1", "publish"}) {
        const QStringList args = QString::fromLatin1(command).split(' ');
        QTest::addRow("../ with %s", command) << "../victim/notes.txt" << args << false << climbs;
        QTest::addRow("absolute with %s", command) << "VICTIM/notes.txt" << args << false << fullPath;
        if (args.first() != "check") // check reads no local page
            QTest::addRow("link with %s", command) << "Files.html" << args << true << link;
    }
    // Get File would put the server's bytes in place of a Setup (and its
    // password), the trusted fingerprints, or a backup.
    const QString ownFile = "names one of Wrenfold's own files";
    for (const char *name :
         {"WFDefault.wfs", "wfdefault.WFI", "Wrenfold.wfa", "Wrenfold.trust", "WFDefault.lock", "Weblog.txt",
          "Shop.wfi.unreadable", "Backups/Files.html.WFDefault.fetched", "backups/x.html"}) {
        QTest::addRow("%s with get", name) << name << QStringList{"get"} << false << ownFile;
        QTest::addRow("%s with publish", name) << name << QStringList{"publish"} << false << ownFile;
    }
    for (const char *setup : {"../evil", "a/b", ".."}) {
        QTest::addRow("--setup %s with save", setup)
            << "Files.html" << QStringList{"--setup", setup, "save"} << false << badSetup;
        QTest::addRow("--setup %s with get", setup)
            << "Files.html" << QStringList{"--setup", setup, "get"} << false << badSetup;
    }
}

void TestCli::hostileSetups()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, options);
    QFETCH(bool, pageIsALink);
    QFETCH(QString, error);
    QTemporaryDir outside;
    const QString victim = QDir(outside.path()).filePath("victim");
    QVERIFY(QDir().mkpath(victim));
    QVERIFY(testfiles::writeBytes(victim + "/notes.txt", kStalePage));
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString folder = QDir(outside.path()).filePath("wrenfold");
    QVERIFY(QDir().rename(site.dir.path(), folder));
    const auto restoreFolder = qScopeGuard([&] { QDir().rename(folder, site.dir.path()); });
    setFilename(folder, QString(fileName).replace("VICTIM", victim));
    if (QTest::currentTestFailed())
        return;
    if (pageIsALink)
        QVERIFY(QFile::link(victim + "/notes.txt", folder + "/Files.html"));
    // A backup for restore to find, had it looked.
    QVERIFY(QDir().mkpath(folder + "/Backups"));
    QVERIFY(testfiles::writeBytes(folder + "/Backups/Files.html.2026-01-01_00-00-00", "a backup"));
    const QByteArray before = treeDigest(outside.path() + "/victim");
    const QByteArray setupBefore = testfiles::readBytes(folder + "/WFDefault.wfs");

    const Run run = runCli(QStringList{"--folder", folder} + options);

    QVERIFY2(run.exitCode != 0, qPrintable(run.out));
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(treeDigest(outside.path() + "/victim"), before);
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);
    QVERIFY(!QFileInfo::exists(outside.path() + "/evil.wfs") && !QFileInfo::exists(outside.path() + "/evil.wfi"));
    QCOMPARE(testfiles::readBytes(folder + "/WFDefault.wfs"), setupBefore);
}

// Links planted in the folder never carry a write (or the read of a page to
// be sent) elsewhere: the Backups folder, a backup, the setup file, and the
// status log that Save writes.
void TestCli::plantedLinks()
{
    QTemporaryDir outside;
    QVERIFY(testfiles::writeBytes(outside.filePath("target.html"), "not a page of this folder"));
    // Named as a backup Get File left unsynced: it is not settled there.
    const QByteArray unsynced = "not a backup of this folder";
    QVERIFY(testfiles::writeBytes(
        outside.filePath("Files.html.2026-01-01_00-00-00.unsynced." + QSysInfo::bootUniqueId() + "." +
                         QCryptographicHash::hash(unsynced, QCryptographicHash::Sha256).toHex()),
        unsynced));
    const QByteArray before = treeDigest(outside.path());
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString folder = site.dir.path();

    QVERIFY(QFile::link(outside.path(), folder + "/Backups"));
    const Run got = runCli({"--folder", folder, "get"});
    QCOMPARE(got.exitCode, 1);
    QVERIFY2(got.err.contains("is a symbolic link"), qPrintable(got.err));
    QVERIFY(!QFileInfo::exists(folder + "/Files.html"));
    const Run throughLink = runCli({"--folder", folder, "--force", "restore", "1"});
    QCOMPARE(throughLink.exitCode, 1);
    QVERIFY2(throughLink.err.contains("is a symbolic link"), qPrintable(throughLink.err));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);
    QVERIFY(QFile::remove(folder + "/Backups"));

    QVERIFY(QDir().mkpath(folder + "/Backups"));
    QVERIFY(QFile::link(outside.filePath("target.html"), folder + "/Backups/Files.html.2026-01-01_00-00-00"));
    const Run restored = runCli({"--folder", folder, "restore", "1"});
    QCOMPARE(restored.exitCode, 1);
    QVERIFY2(restored.err.contains("is a symbolic link"), qPrintable(restored.err));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);

    const QString setup = folder + "/WFDefault.wfs";
    QVERIFY(QFile::rename(setup, outside.filePath("moved.wfs")));
    QVERIFY(QFile::link(outside.filePath("moved.wfs"), setup));
    const QByteArray beforeSave = treeDigest(outside.path());
    const Run saved = runCli({"--folder", folder, "save"});
    QCOMPARE(saved.exitCode, 1);
    QVERIFY2(saved.err.contains("is a symbolic link"), qPrintable(saved.err));
    QCOMPARE(treeDigest(outside.path()), beforeSave);
    QVERIFY(QFile::remove(setup));
    QVERIFY(QFile::rename(outside.filePath("moved.wfs"), setup));
    QVERIFY(QFile::remove(outside.filePath("moved.wfs")) || !QFileInfo::exists(outside.filePath("moved.wfs")));

    QVERIFY(QFile::link(outside.filePath("target.html"), folder + "/Weblog.txt"));
    ScriptedPrompts prompts;
    wf::Session session(folder, prompts);
    QVERIFY(session.startUp());
    session.lTrace().addStatusLine("a line");
    bool refused = false;
    try {
        session.saveLog(session.lTrace());
    } catch (const wf::Error &e) {
        refused = e.message().contains("is a symbolic link");
    }
    QVERIFY(refused);
    QCOMPARE(treeDigest(outside.path()), before);
}

// What get fetched is recorded in the folder, so that a send in a later run
// sees a colleague's change on the server and refuses it without --force;
// a page never fetched here is refused the same way.
void TestCli::changeOnTheServerBetweenRuns()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString folder = site.dir.path();
    const QString live = site.server.filePath("Files.html");

    QVERIFY(testfiles::writeBytes(folder + "/Files.html", kStalePage));
    const Run neverFetched = runCli({"--folder", folder, "send"});
    QCOMPARE(neverFetched.exitCode, 1);
    QVERIFY2(neverFetched.err.contains("Wrenfold has no record of which Setup wrote Files.html"),
             qPrintable(neverFetched.err));
    QVERIFY2((neverFetched.out + neverFetched.err).contains("The page Files.html was never fetched here with Get File"),
             qPrintable(neverFetched.out + neverFetched.err));
    QCOMPARE(testfiles::readBytes(live), kStalePage);

    QCOMPARE(runCli({"--folder", folder, "get"}).exitCode, 0);
    const QByteArray colleagues =
        "<html>\n<!-- LINKSTART -->\nthe colleague's list, longer\n<!-- LINKEND -->\n</html>\n";
    QVERIFY(testfiles::writeBytes(live, colleagues));
    QCOMPARE(runCli({"--folder", folder, "change"}).exitCode, 0);
    const Run refused = runCli({"--folder", folder, "send"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("The page on the server has changed since it was fetched"), qPrintable(refused.err));
    QCOMPARE(testfiles::readBytes(live), colleagues);

    const Run forced = runCli({"--folder", folder, "--force", "send"});
    QCOMPARE(forced.exitCode, 0);
    QVERIFY(testfiles::readBytes(live).contains("<strong>Alpha</strong>"));
    // What was sent is the new record: the next send goes without a question.
    const Run again = runCli({"--folder", folder, "send"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.err.isEmpty(), qPrintable(again.err));
}

// A local page without its marker lines (here an empty one) would replace
// the live page with one that has no list: refused unless --force.
void TestCli::pageWithoutMarkers()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString folder = site.dir.path();
    QCOMPARE(runCli({"--folder", folder, "get"}).exitCode, 0);
    QVERIFY(testfiles::writeBytes(folder + "/Files.html", QByteArray()));

    const Run refused = runCli({"--folder", folder, "send"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains("The page holds no list markers. Send it anyway?"), qPrintable(refused.err));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);

    QCOMPARE(runCli({"--folder", folder, "--force", "send"}).exitCode, 0);
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), QByteArray());
}

// While another Wrenfold holds the Setup's lock, every command that writes
// its files or the page fails before touching anything, naming that
// process; one that only reads runs. Once free, a run takes the lock and
// lets it go.
void TestCli::setupInUseRefusesWriters()
{
    QTemporaryDir dir;
    QCOMPARE(runCli({"--folder", dir.path(), "save"}).exitCode, 0);
    const QByteArray setup = testfiles::readBytes(dir.filePath("WFDefault.wfs"));
    QLockFile other(dir.filePath("WFDefault.lock"));
    other.setStaleLockTime(0);
    QVERIFY(other.tryLock(0));

    for (const QStringList &args : {QStringList{"save"}, QStringList{"--setup", "WFDefault", "change"},
                                    QStringList{"publish"}, QStringList{"restore", "1"}}) {
        const Run run = runCli(QStringList{"--folder", dir.path()} + args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("error: " + inUseByThisTest("WFDefault") +
                                    " Only one Wrenfold at a time can work on a Setup: try again once that one has "
                                    "ended.\n"),
                 qPrintable(run.err));
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    }
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfs")), setup);
    QCOMPARE(runCli({"--folder", dir.path(), "show"}).exitCode, 0);

    other.unlock();
    QCOMPARE(runCli({"--folder", dir.path(), "save"}).exitCode, 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("WFDefault.lock")));
}

// Setups with one Filename share the local page: while another Wrenfold
// (here the test) works on it, a publish waits for it and says so, touching
// nothing; a signal then ends the wait, and once the page is free the
// publish goes on.
void TestCli::setupsWithOneFilenameTakeTurns()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString live = site.server.filePath("Files.html");
    QVERIFY(QDir().mkpath(site.dir.filePath("Backups")));
    QLockFile page(site.dir.filePath("Backups/Files.html.lock"));
    page.setStaleLockTime(0);
    QVERIFY(page.tryLock(0));
    const QString waiting = "Waiting for " + QCoreApplication::applicationName() + " (process " +
                            QString::number(QCoreApplication::applicationPid()) +
                            "), which is working on the page Files.html";

    RunningCli stopped;
    QVERIFY2(stopped.startAndWaitFor({"--folder", site.dir.path(), "publish"}, waiting), qPrintable(stopped.out));
    ::kill(pid_t(stopped.process.processId()), SIGTERM);
    const Run interrupted = stopped.finish();
    QCOMPARE(interrupted.exitCode, 128 + SIGTERM);
    QVERIFY2(interrupted.err.contains("Stopped while waiting for another Wrenfold to finish its work on the page"),
             qPrintable(interrupted.err));
    QCOMPARE(testfiles::readBytes(live), kStalePage);
    QVERIFY(!QFileInfo::exists(site.dir.filePath("Files.html")));

    RunningCli publish;
    QVERIFY2(publish.startAndWaitFor({"--folder", site.dir.path(), "publish"}, waiting), qPrintable(publish.out));
    QCOMPARE(testfiles::readBytes(live), kStalePage);
    page.unlock();
    const Run published = publish.finish();
    QCOMPARE(published.exitCode, 0);
    QVERIFY(testfiles::readBytes(live).contains("<strong>Alpha</strong>"));
}

// A run killed in the middle of a send leaves its lock behind; the next run
// sees that its process is gone and takes the lock over. While it ran, a
// second run was refused with its name and process id.
void TestCli::lockOfAKilledRunIsTakenOver()
{
    Site site(kSlowUploads);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files.html"), bigPage()));
    RunningCli sending;
    QVERIFY2(sending.startAndWaitFor({"--folder", site.dir.path(), "--force", "send"}, "CLIENT: STOR "),
             qPrintable(sending.out));

    const Run refused = runCli({"--folder", site.dir.path(), "send"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.startsWith(QStringLiteral("error: The Setup \"WFDefault\" is in use by wrenfold-cli (process "
                                                   "%1 on %2).")
                                        .arg(sending.process.processId())
                                        .arg(QSysInfo::machineHostName())),
             qPrintable(refused.err));

    sending.process.kill();
    QVERIFY(sending.process.waitForFinished(60000));
    QVERIFY(QFileInfo::exists(site.dir.filePath("WFDefault.lock")));
    const Run taken = runCli({"--folder", site.dir.path(), "save"});
    QVERIFY2(taken.exitCode == 0, qPrintable(taken.err));
    QVERIFY(!QFileInfo::exists(site.dir.filePath("WFDefault.lock")));
}

// SIGINT or SIGTERM while the page is on its way: the transfer is cancelled,
// the temporary copy deleted, the server looked at, and the run logs off,
// says so and exits with 128 and the signal's number. The server holds the
// old page and nothing else.
void TestCli::interruptedSendLeavesTheOldPage_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
}

void TestCli::interruptedSendLeavesTheOldPage()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    Site site(kSlowUploads);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files.html"), bigPage()));
    RunningCli sending;
    QVERIFY2(sending.startAndWaitFor({"--folder", site.dir.path(), "--force", "send"}, "CLIENT: STOR .Files.html."),
             qPrintable(sending.out));

    QCOMPARE(::kill(static_cast<pid_t>(sending.process.processId()), signal), 0);
    const Run run = sending.finish();

    QCOMPARE(run.exitCode, 128 + signal);
    QVERIFY2(run.err.endsWith("Interrupted: " + name +
                              " stopped the command; the transfer under way was cancelled and Wrenfold logged off "
                              "(the status lines tell what was undone)\n"),
             qPrintable(run.err));
    // The status lines, without the conversation of the look at the server
    // between them.
    QStringList said = withPartNamesMasked(run.out.split('\n'));
    said.removeIf([](const QString &line) {
        return line.startsWith("CLIENT: ") || line.startsWith("SERVER: ") || line.startsWith("INFO: ");
    });
    QVERIFY2(said.join('\n').contains("\nDeleted .Files.html.*.wrenfold-part\nFiles.html on the server is unchanged\n"),
             qPrintable(run.out));
    QVERIFY(run.out.contains("CLIENT: QUIT\n"));
    QVERIFY(!run.out.contains("Finished upload"));
    QCOMPARE(QDir(site.server.filePath(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"Files.html"});
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);
    QVERIFY(!QFileInfo::exists(site.dir.filePath("WFDefault.lock")));
}

// A file name on the server that holds escape sequences (to retitle the
// terminal, clear it) is printed by list with them escaped; no control
// character of the server's reaches the output.
void TestCli::serverTextNeverActsOnTheTerminal()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QString hostile = QString::fromUtf8("\x1b]0;owned\x07\x1b[2J.zip");
    QVERIFY(testfiles::writeBytes(site.server.filePath(hostile), "x"));

    const Run run = runCli({"--folder", site.dir.path(), "list"});

    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("\n\\x1b]0;owned\\x07\\x1b[2J.zip\n"), qPrintable(run.out));
    QVERIFY(!run.out.contains(QChar(0x1b)) && !run.err.contains(QChar(0x1b)) && !run.out.contains(QChar(0x07)));

    // The progress line, drawn only on a terminal, shows a file's name as
    // the status lines do: here with DEL and the one-character CSI (U+009B),
    // which the server takes in a name.
    const QString sneaky = "csi" + QString(QChar(0x9b)) + "2J\x7f.zip";
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files/" + sneaky), QByteArray(1 << 20, 'x')));
    const QByteArray terminal = stderrOnATerminal({"--folder", site.dir.path(), "upload", sneaky});
    QVERIFY2(terminal.contains("csi\\x9b2J\\x7f.zip"), terminal.toPercentEncoding(" \\").constData());
    QVERIFY2(!terminal.contains("\xc2\x9b") && !terminal.contains('\x7f'), terminal.toPercentEncoding(" ").constData());
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files/" + sneaky)), QByteArray(1 << 20, 'x'));
}

// Both programs run with core dumps off, so that the password in their
// memory never lands in a core file: read back from /proc while a send runs.
void TestCli::noCoreDumps()
{
#ifndef Q_OS_LINUX
    QSKIP("/proc is Linux's");
#endif
    Site site(kSlowUploads);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files.html"), bigPage()));
    RunningCli sending;
    QVERIFY2(sending.startAndWaitFor({"--folder", site.dir.path(), "--force", "send"}, "CLIENT: STOR "),
             qPrintable(sending.out));

    const QByteArray limits = testfiles::readBytes(QStringLiteral("/proc/%1/limits").arg(sending.process.processId()));

    sending.process.kill();
    sending.process.waitForFinished(60000);
    const QRegularExpression noCore(QStringLiteral("\\nMax core file size +0 +0 +bytes"));
    QVERIFY2(noCore.match(QString::fromUtf8(limits)).hasMatch(), limits.constData());
}

// release: the file copied into the local folder and uploaded, the page live
// with the new item, the Setup saved with it.
void TestCli::releaseEndToEnd()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    const QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("tool-1.2.3.zip");
    QVERIFY(testfiles::writeBytes(file, "abc"));

    const Run run = runCli({"--folder", site.dir.path(), "release", file, "--notes", "First <i>public</i> release"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QString sum = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QVERIFY2(run.out.contains("Items added (1):\n  tool-1.2.3.zip: Title \"tool\", Version \"1.2.3\", Size 3, "),
             qPrintable(run.out));
    QVERIFY(run.out.contains("Uploaded to Files: tool-1.2.3.zip\n"));
    QVERIFY(run.out.contains("Copied into the local folder: tool-1.2.3.zip\n"));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files/tool-1.2.3.zip")), QByteArray("abc"));
    QCOMPARE(testfiles::readBytes(site.dir.filePath("Files/tool-1.2.3.zip")), QByteArray("abc"));
    const QByteArray page = testfiles::readBytes(site.server.filePath("Files.html"));
    QVERIFY2(page.contains("<strong>tool</strong>\r\n   1.2.3\r\n"), page.constData());
    QVERIFY(page.contains("First <i>public</i> release<br />"));
    QVERIFY(page.contains("<strong>Alpha</strong>"));
    const QByteArray items = testfiles::readBytes(site.dir.filePath("WFDefault.wfi"));
    QVERIFY(items.contains("<Title>tool</Title>"));
    QVERIFY(items.contains("<Checksum>" + sum.toLatin1() + "</Checksum></Link>"));
    QVERIFY(items.contains("<Title>Alpha</Title>"));

    // The checksums on the page, once the Setup shows them.
    ScriptedPrompts prompts;
    {
        wf::Session session(site.dir.path(), prompts);
        session.startUp();
        session.tSettings().edit();
        session.tSettings().setYesNo(u"ChecksumTagShow", true);
        session.tSettings().post();
        prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        QVERIFY(session.saveSetup());
    }
    QCOMPARE(runCli({"--folder", site.dir.path(), "publish"}).exitCode, 0);
    QVERIFY(testfiles::readBytes(site.server.filePath("Files.html"))
                .contains("3<br /><br />\r\nSHA-256: " + sum.toLatin1() + "<br />\r\n"));
}

// The page step fails after the upload: before the items file was written
// (a page without its markers), and after (the server refuses to put the
// sent page in place). The message names the file on the server, the
// Setup's files are as they were, and running the release again finishes it.
void TestCli::releaseWhenThePageStepFails()
{
    const QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("tool-2.0.zip");
    QVERIFY(testfiles::writeBytes(file, "two"));
    const QString uploaded = "The files tool-2.0.zip are on the server in Files already, and the Setup is as it was: "
                             "run the release again to finish it";
    struct Case
    {
        QStringList serverArguments;
        QByteArray page;
        QString reason;
    };
    const QList<Case> cases = {
        {{}, "<html>no list here</html>\n", "The page was not updated: The start marker \"<!-- LINKSTART -->\""},
        {{"--refuse-rename", ".Files.html.*.wrenfold-part"}, kStalePage, "The page was not updated: "}};
    for (const Case &c : cases) {
        Site site(c.serverArguments);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QDir().mkpath(site.server.filePath("Files")));
        QVERIFY(testfiles::writeBytes(site.server.filePath("Files.html"), c.page));
        const QByteArray setup = testfiles::readBytes(site.dir.filePath("WFDefault.wfs"));
        const QByteArray items = testfiles::readBytes(site.dir.filePath("WFDefault.wfi"));

        const Run failed = runCli({"--folder", site.dir.path(), "release", file});
        QCOMPARE(failed.exitCode, 1);
        QVERIFY2(failed.err.startsWith("error: " + c.reason) && failed.err.contains(uploaded), qPrintable(failed.err));
        QCOMPARE(testfiles::readBytes(site.server.filePath("Files/tool-2.0.zip")), QByteArray("two"));
        QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), c.page);
        QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfs")), setup);
        QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfi")), items);
        if (!c.serverArguments.isEmpty())
            continue;

        QVERIFY(testfiles::writeBytes(site.server.filePath("Files.html"), kStalePage));
        const Run again = runCli({"--folder", site.dir.path(), "release", file});
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        QVERIFY(testfiles::readBytes(site.server.filePath("Files.html")).contains("<strong>tool</strong>"));
        QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfi")).count("<Title>tool</Title>"), 1);
    }
}

// The Date an item takes from its file is written as the list's items write
// theirs (day/month/year when they tell nothing else), with English month
// names, whatever the regional settings of whoever runs the release (a
// scheduled one runs under the system's). The window's Browse and Add from
// Files take it from the same place (see tst_items).
void TestCli::releaseDateIsTheSameInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("listDate"); // the Date of the list's item; empty: as the fixture has it
    QTest::addColumn<QString>("written");
    QTest::newRow("C") << "C" << QString() << "5/3/2005";
    QTest::newRow("English (United States)") << "en_US.UTF-8" << QString() << "5/3/2005";
    QTest::newRow("German") << "de_DE.UTF-8" << QString() << "5/3/2005";
    QTest::newRow("German, the list in month names") << "de_DE.UTF-8"
                                                     << "13 June 2004"
                                                     << "5 March 2005";
}

void TestCli::releaseDateIsTheSameInEveryLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, listDate);
    QFETCH(QString, written);
    Site site;
    if (QTest::currentTestFailed())
        return;
    if (!listDate.isEmpty()) {
        ScriptedPrompts prompts;
        wf::Session session(site.dir.path(), prompts);
        session.startUp();
        session.tFiles().setCurrentRow(0);
        session.tFiles().edit();
        session.tFiles().setText(u"Date", listDate);
        session.tFiles().post();
        prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        session.saveSetup();
        QVERIFY(prompts.verifyAllUsed());
    }
    const QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("tool-1.0.zip");
    QVERIFY(testfiles::writeBytes(file, "abc"));
    QFile stamped(file);
    QVERIFY(stamped.open(QIODevice::ReadWrite));
    QVERIFY(stamped.setFileTime(QDateTime(QDate(2005, 3, 5), QTime(12, 0)), QFileDevice::FileModificationTime));
    stamped.close();

    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", locale);
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(WF_CLI_PATH), {"--folder", site.dir.path(), "release", file, "--dry-run"});
    QVERIFY(cli.waitForFinished(kEventWaitMs));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(cli.exitCode() == 0, qPrintable(out + cli.readAllStandardError()));
    QVERIFY2(out.contains("Size 3, Date " + written + ", SHA-256 "), qPrintable(out));
}

// A dry run prints the items, the uploads and the page's difference, and
// leaves the folder, the server and the file to release as they were.
void TestCli::releaseDryRunChangesNothing()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files.html"), kStalePage));
    const QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("tool_v2.0-beta.tar.gz");
    QVERIFY(testfiles::writeBytes(file, "beta"));
    const QByteArray folderBefore = treeDigest(site.dir.path());
    const QByteArray serverBefore = treeDigest(site.server.filePath(""));
    const QByteArray fileBefore = treeDigest(elsewhere.path());

    const Run run =
        runCli({"--folder", site.dir.path(), "release", file, "--dry-run", "--title", "Tool", "--section", "Betas"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains("Items to add (1):\n  tool_v2.0-beta.tar.gz: Title \"Tool\", Version \"2.0-beta\", "
                              "Size 4, "),
             qPrintable(run.out));
    QVERIFY(run.out.contains(", Section \"Betas\", SHA-256 "));
    QVERIFY(run.out.contains("To copy into the local folder: tool_v2.0-beta.tar.gz\n"));
    QVERIFY(run.out.contains("To upload to Files: tool_v2.0-beta.tar.gz\n"));
    QVERIFY(run.out.contains("--- Files.html\n+++ Files.html (after the release)\n"));
    QVERIFY(run.out.contains("\n+<strong>Tool</strong>\n"));
    QVERIFY(!run.out.contains("CLIENT:"));
    QCOMPARE(treeDigest(site.dir.path()), folderBefore);
    QCOMPARE(treeDigest(site.server.filePath("")), serverBefore);
    QCOMPARE(treeDigest(elsewhere.path()), fileBefore);

    const Run usage = runCli({"--folder", site.dir.path(), "publish", "--dry-run"});
    QCOMPARE(usage.exitCode, 2);
    QVERIFY(usage.err.startsWith("wrenfold-cli: --dry-run goes with release"));
}

// release --verify fails when the web server does not serve the page just
// sent, though the page and the Setup carry the new item. Run again, as the
// message suggests, the release updates that item instead of adding it a
// second time, and the list names the file once.
void TestCli::releaseRunAgainUpdatesTheItem()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    QTemporaryDir served;
    QVERIFY(testfiles::writeBytes(served.filePath("Files.html"), kStalePage));
    HttpTestServer web;
    QVERIFY2(web.start(served.path()), qPrintable(web.errorString()));
    saveSetupFor(site.dir.path(), site.server.host(), web.url("Files.html"));
    if (QTest::currentTestFailed())
        return;
    const QTemporaryDir elsewhere;
    const QString file = elsewhere.filePath("tool-1.2.3.zip");
    QVERIFY(testfiles::writeBytes(file, "abc"));
    const QStringList release = {"--folder", site.dir.path(), "--verify", "release", file, "--notes", "First"};
    const auto listed = [&](const QString &path, const QByteArray &entry) {
        return testfiles::readBytes(path).count(entry);
    };
    const QString items = site.dir.filePath("WFDefault.wfi");
    const QString page = site.server.filePath("Files.html");

    const Run unverified = runCli(release);
    QCOMPARE(unverified.exitCode, 1);
    QVERIFY2(unverified.err.contains("does not carry the new list"), qPrintable(unverified.err));
    QCOMPARE(listed(items, "<FileName>tool-1.2.3.zip</FileName>"), 1);
    QCOMPARE(listed(page, "<strong>tool</strong>"), 1);

    const Run dry = runCli({"--folder", site.dir.path(), "release", file, "--dry-run"});
    QVERIFY2(dry.out.contains("Items to add (0):\nItems to update (1):\n  tool-1.2.3.zip: Title \"tool\", "),
             qPrintable(dry.out));
    QVERIFY2(dry.out.contains("Notes \"First\""), qPrintable(dry.out));

    // Now the web server serves the page as sent.
    QVERIFY(QFile::remove(served.filePath("Files.html")));
    QVERIFY(QFile::copy(page, served.filePath("Files.html")));
    const Run again = runCli(release);
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QVERIFY2(again.out.contains("Updated the item \"tool\" for tool-1.2.3.zip, which the list held already\n"),
             qPrintable(again.out));
    QVERIFY(again.out.contains("Items added (0):\nItems updated (1):\n  tool-1.2.3.zip: "));
    QVERIFY(again.out.contains("Verified: the page at " + web.url("Files.html") + " carries the new list\n"));
    QCOMPARE(listed(items, "<FileName>tool-1.2.3.zip</FileName>"), 1);
    QCOMPARE(listed(page, "<strong>tool</strong>"), 1);
    QCOMPARE(listed(items, "<Title>Alpha</Title>"), 1);
}

// A file changed after release hashed it for its item, before its bytes
// went to the server: they are hashed as they leave, and their SHA-256 is
// not the item's. The release fails before the page is touched: the server
// keeps no copy of that file, the page and the Setup are as they were.
void TestCli::releaseOfAFileChangedWhileItIsSent()
{
    // The files go one after the other. At a megabyte a second the first
    // takes two seconds to reach the server, and the second is read only
    // after that: it is changed as soon as the first begins to leave.
    Site site({"--read-limit", "1048576"});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    QVERIFY(QDir().mkpath(site.dir.filePath("Files")));
    const QString first = site.dir.filePath("Files/big-1.0.zip");
    QVERIFY(testfiles::writeBytes(first, QByteArray(2 << 20, 'b')));
    const QString file = site.dir.filePath("Files/tool-3.0.zip");
    const QByteArray before = "the release as it was hashed";
    const QByteArray after = "the release as it was changed";
    QVERIFY(testfiles::writeBytes(file, before));
    const QByteArray setup = testfiles::readBytes(site.dir.filePath("WFDefault.wfs"));
    const QByteArray items = testfiles::readBytes(site.dir.filePath("WFDefault.wfi"));
    RunningCli releasing;
    QVERIFY2(releasing.startAndWaitFor({"--folder", site.dir.path(), "release", first, file}, "TRANSFER BEGIN."),
             qPrintable(releasing.out));

    QVERIFY(testfiles::writeBytes(file, after));
    const Run run = releasing.finish();

    const auto sha256 = [](const QByteArray &bytes) {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    QCOMPARE(run.exitCode, 1);
    // Before the message, standard error shows the progress of the hash.
    // After it, what the server now holds under the file's name: nothing.
    QVERIFY2(run.err.endsWith(QStringLiteral("error: %1 changed while it was being sent: the bytes sent have the "
                                             "SHA-256 %2, not %3. tool-3.0.zip is missing on the server.\n")
                                  .arg(QDir::toNativeSeparators(file), sha256(after), sha256(before))),
             qPrintable(run.err));
    QVERIFY(run.out.contains("tool-3.0.zip is missing on the server\n"));
    QCOMPARE(QDir(site.server.filePath("Files")).entryList(QDir::Files | QDir::Hidden), QStringList{"big-1.0.zip"});
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);
    QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfs")), setup);
    QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfi")), items);
}

// A host that is not on the loopback (0.0.0.0 reaches this machine through
// its own address): before the first log-on over plain FTP the command line
// warns on standard error, and only then, though publish --all logs on for
// each of two Setups, fetching and sending each.
void TestCli::plainFtpWarnedOncePerRun()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QDir dir(site.dir.path());
    saveSetupFor(dir.path(), QStringLiteral("0.0.0.0:%1").arg(site.server.port()));
    QVERIFY(QFile::copy(dir.filePath("WFDefault.wfs"), dir.filePath("Beta.wfs")));
    QVERIFY(QFile::copy(dir.filePath("WFDefault.wfi"), dir.filePath("Beta.wfi")));

    const Run run = runCli({"--folder", dir.path(), "publish", "--all"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("\nBeta: published\nWFDefault: up to date\n"), qPrintable(run.out));
    QVERIFY2(run.out.count("CLIENT: USER ") >= 2, qPrintable(run.out));
    const QString warning = "warning: " + wf::plainLogOnQuestion("0.0.0.0").section(". Log on anyway?", 0, 0) + ".\n";
    QVERIFY2(warning.contains("0.0.0.0"), qPrintable(warning));
    QCOMPARE(run.err.count(warning), 1);
    QCOMPARE(run.err.count("warning: "), 1);
}

// publish --all and check --all: every Setup in turn, a summary line each,
// and exit status 1 because one of the three fails; the others are done.
void TestCli::publishAllWithOneFailing()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QDir dir(site.dir.path());
    for (const QString &name : {QStringLiteral("Beta"), QStringLiteral("Gamma")}) {
        QVERIFY(QFile::copy(dir.filePath("WFDefault.wfs"), dir.filePath(name + ".wfs")));
        QVERIFY(QFile::copy(dir.filePath("WFDefault.wfi"), dir.filePath(name + ".wfi")));
    }
    // Gamma's page is not on the server.
    QByteArray gamma = testfiles::readBytes(dir.filePath("Gamma.wfs"));
    gamma.replace("<FileName>Files.html</FileName>", "<FileName>missing.html</FileName>");
    QVERIFY(testfiles::writeBytes(dir.filePath("Gamma.wfs"), gamma));

    const Run run = runCli({"--folder", site.dir.path(), "publish", "--all"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QRegularExpression("\nBeta: published\nGamma: failed: [^\n]*missing.html[^\n]*\nWFDefault: up to date\n$")
                 .match(run.out)
                 .hasMatch(),
             qPrintable(run.out));
    QVERIFY(testfiles::readBytes(site.server.filePath("Files.html")).contains("<strong>Alpha</strong>"));

    const Run check = runCli({"--folder", site.dir.path(), "check", "--all"});
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(QRegularExpression("\nBeta: up to date\nGamma: failed: [^\n]+\nWFDefault: up to date\n$")
                 .match(check.out)
                 .hasMatch(),
             qPrintable(check.out));

    QCOMPARE(runCli({"--folder", site.dir.path(), "--setup", "Beta", "check", "--all"}).exitCode, 2);
    QCOMPARE(runCli({"--folder", site.dir.path(), "list", "--all"}).exitCode, 2);
}

// An item that holds a marker: every command that merges the list refuses
// it with exit status 1, naming the item, and no page changes; check no
// longer reports a difference that no publish could remove.
void TestCli::markerInAnItemIsRefused()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    const QTemporaryDir &dir = site.dir;
    QVERIFY(testfiles::writeBytes(dir.filePath("Files.html"), kStalePage));
    QVERIFY(testfiles::writeBytes(dir.filePath("WFDefault.wfi"),
                                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Links><Link><Order>1</Order>"
                                  "<Title>Alpha</Title><Notes>see &lt;!-- LINKSTART --&gt;</Notes>"
                                  "<FileName>alpha.zip</FileName></Link></Links>"));
    const QString refusal =
        "The item \"Alpha\" holds the start marker \"<!-- LINKSTART -->\" in its notes: a marker in "
        "the list would be taken for the page's own by the next Change File. Nothing was changed.";
    for (const char *command : {"change", "diff", "check", "publish"}) {
        const Run run = runCli({"--folder", dir.path(), command});
        QVERIFY2(run.exitCode == 1, command);
        QVERIFY2(run.err == "error: " + refusal + "\n", qPrintable(run.err));
        QVERIFY2(!run.out.contains("@@"), qPrintable(run.out));
        QCOMPARE(testfiles::readBytes(dir.filePath("Files.html")), kStalePage);
        QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);
    }
    // Change File also says why among the status lines.
    QVERIFY(runCli({"--folder", dir.path(), "change"}).out.contains(refusal.chopped(1) + "\n"));
    const Run all = runCli({"--folder", dir.path(), "check", "--all"});
    QCOMPARE(all.exitCode, 1);
    QVERIFY2(all.out.endsWith("WFDefault: failed: " + refusal.chopped(1) + "\n"), qPrintable(all.out));
}

// What release would be refused for later, it is refused for before a file
// is copied into the local folder or sent: a name with a line break (the
// upload cannot name it on the server), a marker in the new item.
void TestCli::releaseRefusedBeforeAnythingIsCopied()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    const QTemporaryDir elsewhere;
    QVERIFY(testfiles::writeBytes(elsewhere.filePath("two\nlines.zip"), "x"));
    QVERIFY(testfiles::writeBytes(elsewhere.filePath("tool.zip"), "y"));
    struct Case
    {
        QStringList args;
        QString error;
    };
    const QList<Case> cases = {
        {{elsewhere.filePath("two\nlines.zip")},
         "error: Cannot add " + elsewhere.path() +
             "/two\\x0alines.zip: its name holds a control character, which the upload cannot name on a server.\n"},
        {{elsewhere.filePath("tool.zip"), "--notes", "<!-- LINKEND -->"},
         "error: The item \"tool\" holds the end marker \"<!-- LINKEND -->\" in its notes: a marker in the list would "
         "be taken for the page's own by the next Change File. Nothing was changed.\n"},
    };
    const QByteArray localBefore = treeDigest(site.dir.filePath("Files"));
    const QByteArray itemsBefore = testfiles::readBytes(site.dir.filePath("WFDefault.wfi"));
    const QByteArray serverBefore = treeDigest(site.server.filePath(""));
    for (const Case &c : cases) {
        const Run run = runCli(QStringList{"--folder", site.dir.path(), "release"} + c.args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, c.error);
        QVERIFY2(!run.out.contains("CLIENT:"), qPrintable(run.out));
        QCOMPARE(treeDigest(site.dir.filePath("Files")), localBefore);
        QCOMPARE(testfiles::readBytes(site.dir.filePath("WFDefault.wfi")), itemsBefore);
        QCOMPARE(treeDigest(site.server.filePath("")), serverBefore);
    }
}

// upload sends no file through a link, as release does not: the link is
// named, and nothing is sent, not even the files named before it.
void TestCli::uploadRefusesALink()
{
    Site site;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    const QTemporaryDir elsewhere;
    QVERIFY(testfiles::writeBytes(elsewhere.filePath("hostname"), "secret"));
    const QString local = site.dir.filePath("Files");
    QVERIFY(QDir().mkpath(local));
    QVERIFY(testfiles::writeBytes(local + "/plain.zip", "plain"));
    QVERIFY(QFile::link(elsewhere.filePath("hostname"), local + "/hostname"));

    const Run run = runCli({"--folder", site.dir.path(), "upload", "plain.zip", "hostname"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("error: " + QDir::toNativeSeparators(local + "/hostname") +
                                " is a symbolic link: Wrenfold does not read or write through links"),
             qPrintable(run.err));
    QCOMPARE(QDir(site.server.filePath("Files")).entryList(QDir::Files), QStringList());
    QVERIFY(run.out.contains("CLIENT: QUIT\n"));
}

namespace {

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Gives the item Alpha of the Setup in `folder` a Size, a Checksum and Full.
void describeAlpha(const QString &folder, const QString &host, const QString &size, const QString &checksum, bool full)
{
    ScriptedPrompts prompts;
    const std::unique_ptr<wf::Session> session = serverSession(folder, prompts, host);
    wf::DataTable &items = session->tFiles();
    items.edit();
    items.setText(u"Size", size);
    items.setText(u"Checksum", checksum);
    items.setYesNo(u"Full", full);
    items.post();
    prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    session->saveSetup();
    QVERIFY(prompts.verifyAllUsed());
}

} // namespace

void TestCli::checkFilesExitStatus_data()
{
    QTest::addColumn<QByteArray>("onServer"); // "-": none
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("withChecksum");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    QTest::newRow("present") << QByteArray("abc") << "3" << false << true << 0
                             << "Checked 1 file in Files on the server: 1 present";
    QTest::newRow("missing") << QByteArray("-") << "3" << false << true << 1
                             << "alpha.zip is not on the server (item \"Alpha\")";
    QTest::newRow("other size") << QByteArray("abcd") << "3" << false << true << 1
                                << "alpha.zip has 4 Bytes on the server, the item says 3 (item \"Alpha\")";
    QTest::newRow("other checksum") << QByteArray("abd") << "3" << false << true << 1
                                    << "alpha.zip has the SHA-256 " + sha256Hex("abd") + " on the server";
    QTest::newRow("not comparable") << QByteArray("abc") << "about 3" << false << false << 0
                                    << "alpha.zip is on the server, but it cannot be compared with the item";
    QTest::newRow("a link to another site")
        << QByteArray("-") << "3" << true << true << 0 << "no item names a file of the upload folder";
}

// check --files: one line per file missing or different, a summary, and
// exit status 1 only when a file is missing or differs; --all too.
void TestCli::checkFilesExitStatus()
{
    QFETCH(QByteArray, onServer);
    QFETCH(QString, size);
    QFETCH(bool, full);
    QFETCH(bool, withChecksum);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    Site site({"--hash"});
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    if (onServer != "-")
        QVERIFY(testfiles::writeBytes(site.server.filePath("Files/alpha.zip"), onServer));
    describeAlpha(site.dir.path(), site.server.host(), size, withChecksum ? sha256Hex("abc") : QString(), full);
    const QByteArray pageBefore = testfiles::readBytes(site.server.filePath("Files.html"));

    const Run run = runCli({"--folder", site.dir.path(), "check", "--files"});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(line), qPrintable(run.out));
    const Run all = runCli({"--folder", site.dir.path(), "check", "--all", "--files"});
    QVERIFY2(all.exitCode == exitCode, qPrintable(all.out + all.err));
    QVERIFY2(all.out.contains(exitCode == 0 ? "WFDefault: the files are on the server\n"
                                            : "WFDefault: files missing or different on the server: alpha.zip\n"),
             qPrintable(all.out));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), pageBefore);
}

// publish refuses a page that would link to a file of the local folder
// missing on the server, naming it; --force publishes anyway, and
// --upload-missing uploads it first.
void TestCli::publishWithAMissingFile()
{
    Site site;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    QVERIFY(testfiles::writeBytes(site.dir.filePath("Files/alpha.zip"), "alpha"));

    const Run refused = runCli({"--folder", site.dir.path(), "publish"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.out.contains("alpha.zip is not on the server (item \"Alpha\")\n"), qPrintable(refused.out));
    QCOMPARE(refused.err, "error: Not published: the page would link to a file not on the server: alpha.zip "
                          "(--upload-missing uploads them first; --force publishes anyway)\n");
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files.html")), kStalePage);

    const Run forced = runCli({"--folder", site.dir.path(), "publish", "--force"});
    QVERIFY2(forced.exitCode == 0, qPrintable(forced.out + forced.err));
    QVERIFY(testfiles::readBytes(site.server.filePath("Files.html")).contains("alpha.zip"));
    QVERIFY(!QFileInfo::exists(site.server.filePath("Files/alpha.zip")));

    const Run uploading = runCli({"--folder", site.dir.path(), "publish", "--upload-missing"});
    QVERIFY2(uploading.exitCode == 0, qPrintable(uploading.out + uploading.err));
    QCOMPARE(testfiles::readBytes(site.server.filePath("Files/alpha.zip")), QByteArray("alpha"));
    const Run again = runCli({"--folder", site.dir.path(), "publish"});
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
}

// Items that link to another site are not looked at by check --files;
// check --links asks their site with a HEAD request.
void TestCli::linksAreCheckedOnlyWhenAsked()
{
    const QTemporaryDir served;
    QVERIFY(testfiles::writeBytes(QDir(served.path()).filePath("there.zip"), "abc"));
    HttpTestServer web;
    QVERIFY2(web.start(served.path()), qPrintable(web.errorString()));
    Site site;
    QVERIFY(QDir().mkpath(site.server.filePath("Files")));
    {
        ScriptedPrompts prompts;
        const std::unique_ptr<wf::Session> session = serverSession(site.dir.path(), prompts, site.server.host());
        wf::DataTable &items = session->tFiles();
        items.clear();
        int order = 0;
        for (const QString &name : {QStringLiteral("there.zip"), QStringLiteral("gone.zip")}) {
            items.insert();
            items.setInteger(u"Order", ++order);
            items.setText(u"Title", name);
            items.setText(u"FileName", web.url(name));
            items.setYesNo(u"Full", true);
            items.post();
        }
        prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        session->saveSetup();
        QVERIFY(prompts.verifyAllUsed());
    }

    const Run files = runCli({"--folder", site.dir.path(), "check", "--files"});
    QVERIFY2(files.exitCode == 0, qPrintable(files.out + files.err));
    QVERIFY(files.out.contains("no item names a file of the upload folder"));
    QVERIFY(!files.out.contains("other sites"));

    const Run links = runCli({"--folder", site.dir.path(), "check", "--links"});
    QVERIFY2(links.exitCode == 1, qPrintable(links.out + links.err));
    QVERIFY2(links.out.contains(web.url("gone.zip") + " is not there: "), qPrintable(links.out));
    QVERIFY(!links.out.contains(web.url("there.zip") + " "));
    QVERIFY(links.out.contains("Checked 2 links to other sites: 1 answer, 1 missing\n"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
