// Faults from the outside, end to end through the Session and wrenfold-cli:
// a server that drops, stalls or refuses, a full or read-only disk, and the
// window closing during a transfer. In every case the user is told, nothing
// that was on disk is lost, and the FTP password, the same distinctive one
// throughout, appears in no status line, message, saved log, CLI output or
// file other than the setup file.

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/FileHash.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "SmallFileSystem.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

using wf::MessageIcon;

namespace {

const QString kSecret = QStringLiteral("Zq8-unmistakable-Secret");
const wf::FtpTimeouts kShortTimeouts{std::chrono::seconds(2), std::chrono::seconds(1)};

using testfiles::readBytes;

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(folder.size() + 1), readBytes(path));
    }
    return files;
}

// No file holds the password as it is typed: the setup file holds it
// scrambled, and only its owner may read the setup file.
void verifyNoSecretInFiles(const QString &folder)
{
    const QMap<QString, QByteArray> files = filesIn(folder);
    for (auto it = files.begin(); it != files.end(); ++it) {
        QVERIFY2(!it.value().contains(kSecret.toUtf8()), qPrintable(it.key()));
#ifdef Q_OS_UNIX
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        if (it.key().endsWith(".wfs"))
            QVERIFY2(!(QFile::permissions(folder + '/' + it.key()) & others), qPrintable(it.key()));
#endif
    }
}

const QByteArray kPage = "<html>\r\n<!-- LINKSTART -->\r\nthe list\r\n<!-- LINKEND -->\r\n</html>\r\n";

// Holds `cli` to `totalMiB` MiB of memory. Under AddressSanitizer a limit
// on the process's memory cannot be set (its shadow memory takes terabytes
// of address space); its allocator refuses any one allocation above
// `largestMiB` MiB instead. Returns false where neither can be set.
bool limitMemory(QProcess &cli, int totalMiB, int largestMiB)
{
#ifdef __SANITIZE_ADDRESS__
    Q_UNUSED(totalMiB);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString options = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS",
               options + (options.isEmpty() ? "" : ":") +
                   QStringLiteral("allocator_may_return_null=1:max_allocation_size_mb=%1").arg(largestMiB));
    cli.setProcessEnvironment(env);
    return true;
#elif defined(Q_OS_LINUX)
    Q_UNUSED(largestMiB);
    cli.setChildProcessModifier([totalMiB] {
        const rlimit limit{rlim_t(totalMiB) << 20, rlim_t(totalMiB) << 20};
        setrlimit(RLIMIT_DATA, &limit);
    });
    return true;
#else
    Q_UNUSED(cli);
    Q_UNUSED(totalMiB);
    Q_UNUSED(largestMiB);
    return false;
#endif
}

// A line of `size` bytes of markup, `tag` around a character of two bytes
// in UTF-8, over and over: the pieces a long line is written in then cut
// some of those characters in two.
QByteArray longLine(char tag, qsizetype size)
{
    const QByteArray unit = QByteArray("<") + tag + ">\xc3\xa9</" + tag + ">";
    QByteArray line;
    line.reserve(size);
    while (line.size() + unit.size() <= size)
        line += unit;
    return line;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<wf::Session> m_session;
    QString m_programFolder;
    int m_cliExitCode = -1;
    QString m_cliError;

    // A Session in `folder` (a fresh one when empty) whose Setup logs on to
    // `host` with the distinctive password, keeps its items on the server,
    // and holds two items, written with the page to the ProgramFolder. It
    // holds the Setup's lock unless told not to.
    wf::Session &session(const QString &host, const QString &folder = QString(), bool locking = true)
    {
        m_session.reset();
        m_folder = std::make_unique<QTemporaryDir>();
        m_programFolder = folder.isEmpty() ? m_folder->path() : folder;
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_session = std::make_unique<wf::Session>(m_programFolder, *m_prompts);
        m_session->setLocking(locking);
        wf::Session &s = *m_session;
        s.startUp();
        s.ftpGet().setTimeouts(kShortTimeouts);
        s.ftpSend().setTimeouts(kShortTimeouts);
        // Faults of the transfers, not the checks before a send.
        s.setSendEvenIfChanged(true);
        wf::DataTable &settings = s.tSettings();
        settings.edit();
        settings.setText(u"FTPHost", host);
        settings.setText(u"FTPUser", FtpTestServer::kUser);
        settings.setText(u"FTPPassword", kSecret);
        settings.setYesNo(u"FileOnServer", true);
        settings.post();
        for (int order : {1, 2}) {
            s.tFiles().insert();
            s.tFiles().setInteger(u"Order", order);
            s.tFiles().setText(u"Title", QStringLiteral("Item %1").arg(order));
            s.tFiles().post();
        }
        s.closeDown();
        QTest::qVerify(testfiles::writeBytes(local("Files.html"), kPage), "writing the page", "", __FILE__, __LINE__);
        return s;
    }

    QString local(const QString &name) const { return m_programFolder + QLatin1Char('/') + name; }

    // The status lines of both logs and every message shown.
    QStringList everythingShown() const
    {
        return m_session->lTrace().lines() + m_session->lFTPTrace().lines() + m_prompts->shownTexts();
    }

    // Runs `command` as the window's general error handler would, expecting
    // it to fail with a message that starts with `error` (or one of its
    // `|`-separated beginnings).
    void verifyFails(const std::function<void()> &command, const QString &error)
    {
        m_prompts->expectAnyMessage(MessageIcon::Error);
        QVERIFY(!wf::runCommand(*m_prompts, command));
        const QString shown = m_prompts->shownTexts().last();
        QVERIFY2(containsOneOf(shown, error), qPrintable(shown));
    }

private slots:
    // After every test: no scripted prompt left over, and the password in no
    // status line, message, saved log or file but the setup file.
    void cleanup()
    {
        if (!m_session)
            return;
        QVERIFY(m_prompts->verifyAllUsed());
        for (const QString &text : everythingShown())
            QVERIFY2(!text.contains(kSecret), qPrintable(text));
        if (QFileInfo(m_programFolder).isWritable()) {
            wf::runCommand(*m_prompts, [&] { m_session->saveLog(m_session->lTrace()); });
            QVERIFY(!readBytes(local("Weblog.txt")).contains(kSecret.toUtf8()));
        }
        m_session.reset();
        verifyNoSecretInFiles(m_programFolder);
    }

    // A broken Get File or Send File shows its error and leaves the files in
    // the ProgramFolder exactly as they were (Send File's items file was
    // written before, by the Setup's close), and the items in the list too.
    void transferFaults_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("error");
        const QString dropped = "[FTP error 56: Failure when receiving data from the peer";
        const QString timeout = "[FTP error 28: Timeout was reached";
        QTest::newRow("get: connection closed") << true << QStringList{"--close-after", "RETR"} << dropped;
        QTest::newRow("get: stall") << true << QStringList{"--stall-on", "RETR"} << timeout;
        QTest::newRow("get: data dropped halfway")
            << true << QStringList{"--drop-data-after", "20"} << "[FTP error 18]";
        QTest::newRow("get: data stalls halfway") << true << QStringList{"--stall-data-after", "20"} << timeout;
        QTest::newRow("get: 550") << true << QStringList{"--reply", "RETR", "550"} << "[FTP error 78]";
        QTest::newRow("send: connection closed") << false << QStringList{"--close-after", "STOR"} << dropped;
        QTest::newRow("send: stall") << false << QStringList{"--stall-on", "STOR"} << timeout;
        QTest::newRow("send: data dropped halfway")
            << false << QStringList{"--drop-data-after", "20"} << "[FTP error 18|[FTP error 55: Failed sending data";
        QTest::newRow("send: 452") << false << QStringList{"--reply", "STOR", "452"} << "[FTP error 25]";
        QTest::newRow("send: 553") << false << QStringList{"--reply", "STOR", "553"} << "[FTP error 25]";
    }

    void transferFaults()
    {
        QFETCH(bool, download);
        QFETCH(QStringList, fault);
        QFETCH(QString, error);
        FtpTestServer server(FtpTestServer::kFaulty, kSecret);
        QVERIFY2(server.start(fault + QStringList{"--stall-seconds", "30"}), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), "the server's page, " + QByteArray(100, 's')));
        wf::Session &s = session(server.host());
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QByteArray> before = filesIn(m_programFolder);
        QVERIFY(s.logOn());

        verifyFails(
            [&] {
                if (download)
                    s.getFile();
                else
                    s.sendFile();
            },
            error);

        QVERIFY(!s.lTrace().lines().contains(download ? "Finished download" : "Finished upload"));
        QCOMPARE(filesIn(m_programFolder), before);
        QCOMPARE(s.tFiles().rowCount(), 2);
    }

    // A log-on that cannot reach the server ends in the "EXCEPTION: " line
    // and the same message in a box, within the time-outs.
    void logOnFaults_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("nobody listening")
            << QStringList() << "is the server running and the Host right? [FTP error 7: Couldn't connect";
        QTest::newRow("no greeting") << QStringList{"--stall-on", "GREETING"} << "[FTP error 28: Timeout was reached";
        QTest::newRow("530 repeating the password")
            << QStringList{"--reply", "PASS", "530"}
            << "The server refused the user name or password (530 'PASS ********': fault injected). [FTP error 67";
    }

    void logOnFaults()
    {
        QFETCH(QStringList, fault);
        QFETCH(QString, error);
        FtpTestServer server(FtpTestServer::kFaulty, kSecret);
        QVERIFY2(server.start(fault + QStringList{"--stall-seconds", "30"}), qPrintable(server.errorString()));
        if (fault.isEmpty())
            server.stop();
        wf::Session &s = session(server.host());
        if (QTest::currentTestFailed())
            return;
        m_prompts->expectAnyMessage(MessageIcon::Error);

        QVERIFY(!s.logOn());

        const QString last = s.lTrace().lines().last();
        QVERIFY2(last.startsWith("EXCEPTION: ") && containsOneOf(last, error), qPrintable(last));
        QCOMPARE(m_prompts->shownTexts().last(), last.mid(11));
        QCOMPARE(m_prompts->busyCount, 0);
    }

    // A full disk or a read-only ProgramFolder: the Setup's files, the page and
    // "Weblog.txt" keep what they held, and each failure is reported as its
    // writer does: the close steps warn and go on, Change File and Save log
    // fail with their error.
    void diskFaults_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only folder") << true;
    }

    void diskFaults()
    {
        QFETCH(bool, readOnly);
        SmallFileSystem disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.errorString()));
        FtpTestServer server(FtpTestServer::kPyftpdlib, kSecret);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(100 * 1000, 's')));
        // The system does not make a folder read-only while a file in it is
        // open for writing, as the Setup's lock file is for as long as it is
        // held; this Session takes none.
        wf::Session &s = session(server.host(), disk.path(), !readOnly);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(s.logOn());
        s.lTrace().addStatusLine("a line saved before");
        s.saveLog(s.lTrace());
        const QMap<QString, QByteArray> before = filesIn(m_programFolder);
        s.tSettings().edit();
        s.tSettings().setText(u"URL", "changed");
        s.tSettings().post();
        s.tFiles().insert();
        s.tFiles().setInteger(u"Order", 3);
        s.tFiles().post();
        QVERIFY(readOnly ? disk.setReadOnly(true) : disk.fill());
        const QMap<QString, QByteArray> filled = filesIn(m_programFolder);

        // The system's reason, as Qt words it.
        const auto cause = [&](const char *file) {
            return readOnly ? QStringLiteral("Existing file %1 is not writable").arg(local(file))
                            : QStringLiteral("No space left on device");
        };
        for (const char *file : {"Wrenfold.wfa", "WFDefault.wfs", "WFDefault.wfi"})
            m_prompts->expectMessage(MessageIcon::Warning,
                                     QStringLiteral("Cannot write the file \"%1\": %2")
                                         .arg(QDir::toNativeSeparators(local(file)), cause(file)));
        QVERIFY(!s.closeDown());
        QCOMPARE(s.failedWrites(), 3);
        verifyFails([&] { s.changeFile(); }, "Cannot create file " + QDir::toNativeSeparators(local("Files.html")));
        verifyFails([&] { s.saveLog(s.lTrace()); }, cause("Weblog.txt"));
        verifyFails([&] { s.getFile(); }, "Cannot write \"" + local("Files.html"));
        // Send File writes the items file first; when it cannot, nothing is
        // sent: the server would get a page whose items are kept nowhere.
        m_prompts->expectMessage(MessageIcon::Warning,
                                 QStringLiteral("Cannot write the file \"%1\": %2")
                                     .arg(QDir::toNativeSeparators(local("WFDefault.wfi")), cause("WFDefault.wfi")));
        QVERIFY(!s.sendFile());
        QCOMPARE(s.lTrace().lines().last(),
                 "Not sent: the items file could not be saved, so the page on the server stays as it is");
        QCOMPARE(readBytes(server.filePath("Files.html")), QByteArray(100 * 1000, 's'));
        s.logOff();

        QCOMPARE(filesIn(m_programFolder), filled);
        QVERIFY(!s.lTrace().lines().contains("File change completed.: "));
        if (!readOnly) {
            QFile::remove(local("filler"));
            QCOMPARE(filesIn(m_programFolder), before);
        } else {
            QVERIFY(disk.setReadOnly(false));
        }
    }

    // The window closes during a transfer that the server has stalled: the
    // close steps write the Setup at once, the transfer is cancelled instead
    // of waiting out the time-out, its command ends with an error and leaves
    // the local files alone, and the Session can then go.
    void closeDuringTransfer_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<QStringList>("fault");
        QTest::newRow("Get File") << true << QStringList{"--stall-data-after", "1000"};
        QTest::newRow("Send File") << false << QStringList{"--stall-on", "STOR"};
    }

    void closeDuringTransfer()
    {
        QFETCH(bool, download);
        QFETCH(QStringList, fault);
        FtpTestServer server(FtpTestServer::kFaulty, kSecret);
        QVERIFY2(server.start(fault + QStringList{"--stall-seconds", "30"}), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(100 * 1000, 's')));
        wf::Session &s = session(server.host());
        if (QTest::currentTestFailed())
            return;
        s.ftpGet().setTimeouts({}); // a minute: only the cancel can end the wait soon
        const QByteArray page = readBytes(local("Files.html"));
        QVERIFY(s.logOn());
        for (const char *file : {"Wrenfold.wfa", "WFDefault.wfs", "WFDefault.wfi"})
            QVERIFY(QFile::remove(local(file)));
        s.tFiles().insert();
        s.tFiles().setInteger(u"Order", 3);
        s.tFiles().post();
        QStringList writtenOnClose;
        const auto closeWindow = [&] {
            s.closeDown();
            writtenOnClose = QDir(m_programFolder).entryList({"W*.wf?"}, QDir::Files);
        };
        if (download)
            connect(&s.ftpGet(), &wf::FtpClient::transferStarted, &s, closeWindow, Qt::SingleShotConnection);
        else
            connect(&s.lTrace(), &wf::SessionLog::lineAdded, &s, [&] {
                if (writtenOnClose.isEmpty() && s.lTrace().lines().last().startsWith("CLIENT: STOR"))
                    closeWindow();
            });

        verifyFails(
            [&] {
                if (download)
                    s.getFile();
                else
                    s.sendFile();
            },
            "The FTP action was cancelled. [FTP error 42]");

        QCOMPARE(writtenOnClose, (QStringList{"WFDefault.wfi", "WFDefault.wfs", "Wrenfold.wfa"}));
        QVERIFY(readBytes(local("WFDefault.wfi")).contains("<Order>3</Order>"));
        QCOMPARE(readBytes(local("Files.html")), page);
        QVERIFY(!s.lTrace().lines().contains(download ? "Finished download" : "Finished upload"));
        // No temporary file: the page, the Setup's two files, its lock, and
        // the application settings file.
        QCOMPARE(QDir(m_programFolder).entryList(QDir::Files | QDir::Hidden).size(), 5);
    }

    // wrenfold-cli, failing against misbehaving servers and succeeding against
    // a good one: the password is in none of its output.
    void cliOutput_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("log-on refused, password repeated") << QStringList{"--reply", "PASS", "530"} << "get" << 1;
        QTest::newRow("connection closed during get") << QStringList{"--close-after", "RETR"} << "publish" << 1;
        QTest::newRow("upload refused") << QStringList{"--reply", "STOR", "553"} << "send" << 1;
        QTest::newRow("a good publish") << QStringList() << "publish" << 0;
        QTest::newRow("show") << QStringList() << "show" << 0;
    }

    void cliOutput()
    {
        QFETCH(QStringList, fault);
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        // Without a fault, the real server: a publish also renames and asks
        // for sizes, which the faulty server does not offer.
        FtpTestServer server(fault.isEmpty() ? FtpTestServer::kPyftpdlib : FtpTestServer::kFaulty, kSecret);
        QVERIFY2(server.start(fault), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kPage));
        session(server.host());
        if (QTest::currentTestFailed())
            return;
        m_session.reset();
        QVERIFY(QFile::copy(local("WFDefault.wfi"), server.filePath("WFDefault.wfi")));

        QProcess cli;
        cli.start(QStringLiteral(WF_CLI_PATH), {"--folder", m_programFolder, command});
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray out = cli.readAllStandardOutput();
        const QByteArray err = cli.readAllStandardError();

        QVERIFY2(cli.exitCode() == exitCode, (out + err).constData());
        QVERIFY2(!out.contains(kSecret.toUtf8()), out.constData());
        QVERIFY2(!err.contains(kSecret.toUtf8()), err.constData());
        QVERIFY(!out.isEmpty());
        verifyNoSecretInFiles(m_programFolder);
    }

    // When the hash fails (as one that runs out of memory would), on the
    // thread that hashes the page beside Send File (with no Get File before
    // it) or in the checksum of Add from Files: the page is sent and the
    // record's failure is a warning and a failed write (wrenfold-cli exits 1
    // for it); the checksum fails with the hash's sentence, and the next
    // one, with the hash back, is taken. Nothing ends the program. Without
    // the crypto library, Qt's own SHA-256 takes the same checksum.
    void withoutTheCryptoLibrary()
    {
        FtpTestServer server(FtpTestServer::kPyftpdlib, kSecret);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), "the server's page"));
        wf::Session &s = session(server.host());
        if (QTest::currentTestFailed())
            return;
        const QString failed = QStringLiteral("Cannot compute a SHA-256: the hash failed for a test");
        wf::setCryptoForTest(wf::CryptoForTest::Failing);
        const auto normal = qScopeGuard([] { wf::setCryptoForTest(wf::CryptoForTest::Normal); });

        QVERIFY(s.logOn());
        m_prompts->expectAnyMessage(MessageIcon::Warning);
        bool sent = false;
        QVERIFY(wf::runCommand(*m_prompts, [&] { sent = s.sendFile(); }));
        QVERIFY(sent);
        const QString warning = m_prompts->shownTexts().last();
        QVERIFY2(warning.startsWith("The record of the page on the server could not be kept (" + failed),
                 qPrintable(warning));
        QCOMPARE(s.failedWrites(), 1);
        QCOMPARE(readBytes(server.filePath("Files.html")), kPage);
        s.logOff();

        // The checksums of Add from Files are taken while the Setup shows them.
        s.tSettings().edit();
        s.tSettings().setYesNo(u"ChecksumTagShow", true);
        s.tSettings().post();
        const QDir local(s.tSettings().text(u"LocalFileDirectory"));
        QVERIFY(testfiles::writeBytes(local.filePath("tool-1.0.zip"), "abc"));
        QVERIFY(testfiles::writeBytes(local.filePath("tool-2.0.zip"), "abc"));
        verifyFails([&] { s.addItems({local.filePath("tool-1.0.zip")}); }, failed);
        QCOMPARE(s.tFiles().rowCount(), 2);
        const auto checksums = [&] {
            const wf::DataTable &files = s.tFiles();
            QStringList texts;
            for (int row = 0; row < files.rowCount(); ++row)
                texts << files.rowText(row, files.field(u"Checksum")).toString();
            return texts;
        };
        const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        wf::setCryptoForTest(wf::CryptoForTest::Normal);
        m_prompts->expectConfirmRows(true);
        QCOMPARE(s.addItems({local.filePath("tool-1.0.zip")}), 1);
        QCOMPARE(checksums().count(abc), 1);

        wf::setCryptoForTest(wf::CryptoForTest::Unloadable);
        m_prompts->expectConfirmRows(true);
        QCOMPARE(s.addItems({local.filePath("tool-2.0.zip")}), 1);
        QCOMPARE(checksums().count(abc), 2);
    }

    // wrenfold-cli on a full disk: every command that writes fails with the
    // system's reason and exit status 1, and none claims a success.
    void cliOnAFullDisk_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("save") << "save";
        QTest::newRow("change") << "change";
        QTest::newRow("get") << "get";
        QTest::newRow("send") << "send";
        QTest::newRow("publish") << "publish";
        QTest::newRow("restore 1") << "restore 1";
    }

    void cliOnAFullDisk()
    {
        QFETCH(QString, command);
        SmallFileSystem disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.errorString()));
        FtpTestServer server(FtpTestServer::kPyftpdlib, kSecret);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), kPage + QByteArray(64 * 1024, ' ')));
        session(server.host(), disk.path());
        if (QTest::currentTestFailed())
            return;
        m_session.reset();
        const auto cliRun = [&](const QStringList &args) {
            QProcess cli;
            cli.start(QStringLiteral(WF_CLI_PATH), QStringList{"--folder", m_programFolder} + args);
            QVERIFY(cli.waitForFinished(60000));
            m_cliExitCode = cli.exitCode();
            m_cliError = QString::fromUtf8(cli.readAllStandardError());
        };
        if (command.startsWith("restore")) {
            // A backup to restore: the one a Get File keeps.
            QVERIFY(QFile::copy(local("WFDefault.wfi"), server.filePath("WFDefault.wfi")));
            cliRun({"get"});
            QCOMPARE(m_cliExitCode, 0);
        }
        // The page of the Setup, as the get left it, is what a restore replaces.
        if (!command.startsWith("restore"))
            QVERIFY(testfiles::writeBytes(local("Files.html"), kPage));
        const QMap<QString, QByteArray> before = filesIn(m_programFolder);
        QVERIFY(disk.fill());
        // One page of the file system free: room for the Setup's lock, and
        // for nothing more.
        QFile filler(local("filler"));
        QVERIFY(filler.resize(filler.size() - 4096));

        cliRun(command.split(' '));
        const QString &err = m_cliError;

        QCOMPARE(m_cliExitCode, 1);
        QVERIFY2(err.contains("No space left on device"), qPrintable(err));
        QVERIFY2(!err.contains("successfully"), qPrintable(err));
        QVERIFY(QFile::remove(local("filler")));
        // A restore first syncs the backup that the get left unsynced, and
        // gives it its own name, before anything can replace the page on
        // the server: that is the one change.
        QMap<QString, QByteArray> expected;
        for (auto file = before.cbegin(); file != before.cend(); ++file)
            expected.insert(QString(file.key()).remove(QRegularExpression("\\.unsynced\\..*$")), file.value());
        QCOMPARE(filesIn(m_programFolder), expected);
    }

    // wrenfold-cli with less memory than a page takes: the merge fails with
    // a sentence that says so, never a library's exception, and the page
    // stays as it was.
    void cliOnAPageTooLargeForMemory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("change") << "change";
        QTest::newRow("diff") << "diff";
    }

    void cliOnAPageTooLargeForMemory()
    {
        QFETCH(QString, command);
        constexpr int kLimitMiB = 64;
        session(QStringLiteral("127.0.0.1"));
        if (QTest::currentTestFailed())
            return;
        m_session.reset();
        QByteArray page(96 << 20, 'x');
        page.replace(page.size() - kPage.size(), kPage.size(), kPage);
        QVERIFY(testfiles::writeBytes(local("Files.html"), page));

        QProcess cli;
        if (!limitMemory(cli, kLimitMiB, kLimitMiB))
            QSKIP("needs a memory limit for one process");
        cli.start(QStringLiteral(WF_CLI_PATH), {"--folder", m_programFolder, command});
        QVERIFY(cli.waitForFinished(60000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());

        QCOMPARE(cli.exitCode(), 1);
        const QString sentence = "error: The page is too large to merge in the memory available: " +
                                 QDir::toNativeSeparators(local("Files.html")) + ".";
        QVERIFY2(err.contains(sentence), qPrintable(err));
        QVERIFY2(!err.contains("std::"), qPrintable(err));
        QVERIFY(readBytes(local("Files.html")) == page);
    }

    // diff and check on a page whose lines around and between the markers
    // are long, as on a minified page, with memory for the page and 64 MiB
    // more (under AddressSanitizer: no allocation more than 16 MiB larger
    // than the page): the difference is printed as it is made, every long
    // line whole, from the lines where they stand in the page.
    void cliDiffAndCheckWithinMemory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("names");
        QTest::newRow("diff") << "diff" << 0 << QByteArray("--- Files.html\n+++ Files.html (after Change File)\n");
        QTest::newRow("check") << "check" << 1
                               << QByteArray("--- Files.html (on the server)\n+++ Files.html (with the list)\n");
    }

    void cliDiffAndCheckWithinMemory()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, names);
        constexpr qsizetype kLong = (7 << 20) + 5;
        const QByteArray above = "<p>An ordinary line</p>\r\n";
        QByteArray page;
        for (int i = 0; i < 1000; ++i)
            page += above;
        page += longLine('a', kLong) + "\r\n" + longLine('b', kLong) + "\r\n<!-- LINKSTART -->\r\n" +
                longLine('o', kLong) + "\r\n<!-- LINKEND -->\r\n" + longLine('c', kLong) + "\r\n" +
                longLine('d', kLong) + "\r\n" + longLine('e', kLong) + "\r\n</html>\r\n";
        const int pageMiB = int(page.size() >> 20);
        FtpTestServer server(FtpTestServer::kPyftpdlib, kSecret);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), page));
        session(server.host());
        if (QTest::currentTestFailed())
            return;
        m_session.reset();
        QVERIFY(testfiles::writeBytes(local("Files.html"), page));

        QProcess cli;
        if (!limitMemory(cli, pageMiB + 64, pageMiB + 16))
            QSKIP("needs a memory limit for one process");
        cli.start(QStringLiteral(WF_CLI_PATH), {"--folder", m_programFolder, command});
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray out = cli.readAllStandardOutput();
        const QByteArray err = cli.readAllStandardError();

        QVERIFY2(cli.exitCode() == exitCode, err.constData());
        const qsizetype at = out.indexOf(names);
        QVERIFY2(at >= 0, out.left(4096).constData());
        // One hunk: two lines above the start marker line and two below the
        // end marker line as context, the old list removed, the new list added.
        const QList<QByteArray> lines = out.sliced(at + names.size()).split('\n');
        const qsizetype end = lines.indexOf(" <!-- LINKEND -->");
        QVERIFY2(end > 5, out.left(4096).constData());
        QCOMPARE(lines.first(), QStringLiteral("@@ -1001,7 +1001,%1 @@").arg(end + 1).toUtf8());
        QVERIFY(lines.at(1) == " " + longLine('a', kLong));
        QVERIFY(lines.at(2) == " " + longLine('b', kLong));
        QCOMPARE(lines.at(3), " <!-- LINKSTART -->");
        QVERIFY(lines.at(4) == "-" + longLine('o', kLong));
        for (qsizetype i = 5; i < end; ++i)
            QVERIFY(lines.at(i).startsWith('+'));
        QVERIFY(lines.at(end + 1) == " " + longLine('c', kLong));
        QVERIFY(lines.at(end + 2) == " " + longLine('d', kLong));
        QCOMPARE(lines.size(), end + 4);
        QCOMPARE(lines.last(), QByteArray());
        QVERIFY(readBytes(local("Files.html")) == page);
        QVERIFY(readBytes(server.filePath("Files.html")) == page);
    }
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
