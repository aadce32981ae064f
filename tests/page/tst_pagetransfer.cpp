/*
 * Runs a Session against a local FTP test server and checks what reaches the server, the local
 * folder and the status logs. Each test calls session() to get a fresh folder, scripted prompts
 * and a Session aimed at the server that initTestCase started once; cleanup fails the test if a
 * scripted prompt went unused. The tests cover log-on and the plain-FTP question, fetching and
 * sending the page through a temporary part file renamed into place, the items file kept on the
 * server, uploading chosen files, Cancel, and the log lines of throttled transfers. Tests that
 * need throttling start their own server and build the session by hand in the same order.
 */
#include "app/Session.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "net/TransferLog.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "TestErrors.h"
#include "TestFiles.h"
#include "TransferLines.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using wf::MessageIcon;

namespace {

// An items file with two items, Order 1 and 2, used as the server's copy.
const QByteArray kItemsFile = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Links>"
                              "<Link><Order>1</Order><Title>One</Title></Link>"
                              "<Link><Order>2</Order><Title>Two</Title></Link></Links>";

} // namespace

namespace {

// A fixed clock for every session, so that backup names from backupName(1, kNow) can be predicted.
const QDateTime kNow(QDate(2025, 3, 7), QTime(14, 5, 9));

} // namespace

class TestPageTransfer : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    // Started once in initTestCase and shared by every test that calls session().
    FtpTestServer m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Members are destroyed in reverse order, so the session goes before the prompts, the folder,
    // the server and m_curl.
    std::unique_ptr<wf::Session> m_session;

    // A Session on a fresh ProgramFolder whose Setup points at the test server.
    wf::Session &session(const QString &password = FtpTestServer::kPassword)
    {
        // The old session is destroyed first because it was built on the folder and prompts that
        // the next lines replace.
        m_session.reset();
        m_folder = std::make_unique<QTemporaryDir>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        // The prompts are passed by reference, so they must outlive the session; the reset order
        // above keeps that true.
        m_session = serverSession(m_folder->path(), *m_prompts, m_server.host(), password);
        m_session->setClock([] { return kNow; });
        return *m_session;
    }

    // Path of a file in the session's local folder.
    QString local(const QString &name) const { return m_folder->filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The uploads folder on the server, for tests that set Directory to it.
        QVERIFY(QDir(m_server.filePath(QString())).mkpath("uploads"));
    }

    void cleanup()
    {
        // A prompt that was scripted but never shown fails the test that scripted it.
        if (m_prompts)
            QVERIFY(m_prompts->verifyAllUsed());
        m_session.reset();
    }

    // Rows cover passive and active data connections and a refused password.
    void logOn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passive");
        QTest::newRow("passive") << FtpTestServer::kPassword << true;
        QTest::newRow("active") << FtpTestServer::kPassword << false;
        QTest::newRow("wrong password") << "Wrong-Secret" << true;
    }

    void logOn()
    {
        QFETCH(QString, password);
        QFETCH(bool, passive);
        wf::Session &s = session(password);
        s.tSettings().edit();
        // FTPPassive is posted before logOn, so the log-on uses it.
        s.tSettings().setYesNo(u"FTPPassive", passive);
        s.tSettings().post();
        QVERIFY(testfiles::writeBytes(m_server.filePath("listed.txt"), "x"));
        const bool good = password == FtpTestServer::kPassword;
        // A refused log-on shows one error message, which must be scripted beforehand.
        if (!good)
            m_prompts->expectAnyMessage(MessageIcon::Error);

        QCOMPARE(s.logOn(), good);

        const QStringList lines = s.lTrace().lines();
        QVERIFY(lines.contains("CLIENT: USER wren"));
        // No log line may hold the password or the PASS command, while the USER line stays.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(password) && !line.startsWith("CLIENT: PASS"), qPrintable(line));
        if (good) {
            // A successful log-on lists the server's folder into lFiles.
            QVERIFY(s.lFiles().stringList().contains("listed.txt"));
            s.logOff();
            QVERIFY(s.lTrace().lines().contains("CLIENT: QUIT"));
        } else {
            QVERIFY(lines.last().startsWith("EXCEPTION: The server refused the user name or password"));
            // The prompt shows the log line without its 11-character "EXCEPTION: " prefix.
            QCOMPARE(m_prompts->shown().last().text, lines.last().mid(11));
        }
        // Every busy indication that was started has been ended.
        QCOMPARE(m_prompts->busyCount, 0);
    }

    void getAndSendThePage()
    {
        const QByteArray page = "<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n";
        QVERIFY(testfiles::writeBytes(m_server.filePath("Files.html"), page));
        wf::Session &s = session();
        QVERIFY(s.logOn());

        // Fetching writes five lines: the transfer block, a backup line named with the fixed
        // clock, and the finish line.
        s.getFile();
        QCOMPARE(testfiles::readBytes(local("Files.html")), page);
        QCOMPARE(transferLines(s.lTrace()),
                 (QStringList{"TRANSFER BEGIN.", QStringLiteral("TRANSFER: %1 Bytes").arg(page.size()), "TRANSFER END.",
                              "Backup kept as " + backupName(1, kNow), "Finished download"}));

        // The local page now lacks markers, and sendFile still succeeds.
        QVERIFY(testfiles::writeBytes(local("Files.html"), "changed"));
        // Sent as --force does: a page without its markers is only reported.
        QVERIFY(s.sendFile());
        QCOMPARE(testfiles::readBytes(m_server.filePath("Files.html")), QByteArray("changed"));
        QVERIFY(QFileInfo::exists(local("WFDefault.wfi"))); // written on every Send File
        // mid(5) skips the five fetch lines; the random middle of the part file's name is masked
        // to "*".
        QCOMPARE(withPartNamesMasked(transferLines(s.lTrace()).mid(5)),
                 (QStringList{"The page holds no list markers",
                              "Compared by size and time (the server tells no hash): the page on the server is the "
                              "one last fetched or sent",
                              "Files.html was changed by another program since Setup WFDefault last wrote it",
                              "Sending Files.html as .Files.html.*.wrenfold-part", "TRANSFER BEGIN.",
                              "TRANSFER: 7 Bytes", "TRANSFER END.", "Size on the server: 7 Bytes, as sent",
                              "Renamed .Files.html.*.wrenfold-part to Files.html", "Finished upload"}));
        // FileOnServer is not set, so the items file stays local.
        QVERIFY(!QFileInfo::exists(m_server.filePath("WFDefault.wfi"))); // FileOnServer is no
        s.logOff();
    }

    // The page's road as a person reads it in the status list: every line
    // the steps prescribe, in order and exactly, and after each step its
    // summary line. The trail of the server and libcurl's notes are left out
    // but for the log-on's user and the log-off; a summary's time is masked.
    void goldenLogOfThePageRoad()
    {
        const QByteArray page = "<html>\r\n<!-- LINKSTART -->\r\nold\r\n<!-- LINKEND -->\r\n</html>\r\n";
        QVERIFY(testfiles::writeBytes(m_server.filePath("Files.html"), page));
        wf::Session &s = session();
        s.setSendEvenIfChanged(false); // the page is the Setup's own: nothing to ask
        s.tFiles().insert();
        s.tFiles().setText(u"Title", QStringLiteral("Alpha"));
        s.tFiles().post();

        QVERIFY(s.logOn());
        s.getFile();
        QVERIFY(s.changeFile());
        // The page's size after Change File, which the send lines must report.
        const qint64 sent = QFileInfo(local("Files.html")).size();
        QVERIFY(s.sendFile());
        s.logOff();

        // Summary durations vary from run to run, so " in <seconds> s" is masked to " in * s".
        static const QRegularExpression time(QStringLiteral(" in [0-9.]+ s"));
        QStringList shown;
        for (const QString &line : withPartNamesMasked(s.lTrace().lines())) {
            // Trail lines are dropped unless they are one of the four summaries or the USER and
            // QUIT lines.
            const bool trail = line.startsWith("CLIENT: ") || line.startsWith("SERVER: ") || line.startsWith("INFO: ");
            const bool summary = line.startsWith("INFO: Logged on") || line.startsWith("INFO: Fetched") ||
                                 line.startsWith("INFO: Change File") || line.startsWith("INFO: Sent");
            if (!trail || summary || line == "CLIENT: USER wren" || line == "CLIENT: QUIT")
                shown << QString(line).replace(time, " in * s");
        }
        // The merged page has four lines besides the list, each ending in CR LF, so the count
        // minus 4 is the number of list lines: a 3-line list gives 7 pairs and 3.
        const qsizetype added = QString::fromLatin1(testfiles::readBytes(local("Files.html"))).count("\r\n") - 4;
        QCOMPARE(shown,
                 (QStringList{
                     "CLIENT: USER wren",
                     "INFO: Logged on to " + m_server.host() + " as wren (plain FTP, not encrypted)",
                     "TRANSFER BEGIN.",
                     QStringLiteral("TRANSFER: %1 Bytes").arg(page.size()),
                     "TRANSFER END.",
                     "Backup kept as " + backupName(1, kNow),
                     "Finished download",
                     QStringLiteral("INFO: Fetched Files.html: %1 Bytes in * s").arg(page.size()),
                     "Start Line found at : 2",
                     "End Line found at : 4",
                     "Line : 3 deleted.",
                     "File change completed.: ",
                     QStringLiteral("INFO: Change File: %1 lines added, 1 removed").arg(added),
                     "Compared by size and time (the server tells no hash): the page on the server is the "
                     "one last fetched or sent",
                     "Sending Files.html as .Files.html.*.wrenfold-part",
                     "TRANSFER BEGIN.",
                     QStringLiteral("TRANSFER: %1 Bytes").arg(sent),
                     "TRANSFER END.",
                     QStringLiteral("Size on the server: %1 Bytes, as sent").arg(sent),
                     "Renamed .Files.html.*.wrenfold-part to Files.html",
                     "Finished upload",
                     QStringLiteral("INFO: Sent Files.html: %1 Bytes in * s; the live page is the new one").arg(sent),
                     "CLIENT: QUIT",
                 }));
    }

    // Cancel while the page is on its way to a slow server: the sending
    // stops, the temporary copy is deleted, the live page stays as it was,
    // and the log says so after the line of the Cancel.
    void cancelDuringAThrottledSend()
    {
        FtpTestServer slow;
        // A read limit of 131072 with an 8 × 131072 = 1,048,576-byte page keeps the upload running
        // while progress reports arrive.
        QVERIFY2(slow.start({"--read-limit", "131072"}), qPrintable(slow.errorString()));
        const QByteArray live = "<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n";
        QVERIFY(testfiles::writeBytes(slow.filePath("Files.html"), live));
        // Same replacement order as in session(), but aimed at the slow server.
        m_session.reset();
        m_folder = std::make_unique<QTemporaryDir>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_session = serverSession(m_folder->path(), *m_prompts, slow.host());
        wf::Session &s = *m_session;
        QVERIFY(s.logOn());
        s.getFile();
        QVERIFY(testfiles::writeBytes(local("Files.html"), QByteArray(8 * 131072, 'n')));
        bool cancelled = false;
        // The first progress report with bytes sent triggers one cancel; the flag keeps later
        // reports from cancelling again.
        connect(&s.ftpGet(), &wf::FtpClient::transferProgress, this, [&](qint64 bytes) {
            if (!cancelled && bytes > 0) {
                cancelled = true;
                s.cancelByUser();
            }
        });

        // Only the first 26 characters of the error are compared.
        QCOMPARE(errorOf([&] { s.sendFile(); }).left(26), QStringLiteral("The FTP action was cancell"));

        QVERIFY(cancelled);
        QCOMPARE(testfiles::readBytes(slow.filePath("Files.html")), live);
        // Hidden files are listed too, so a part file left behind, whose name begins with a dot,
        // would show up here.
        QCOMPARE(QDir(slow.filePath(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"Files.html"});
        const QStringList lines = transferLines(s.lTrace());
        // The lines after the Cancel line must report the live page unchanged and must hold no
        // finished upload.
        const qsizetype at = lines.indexOf(wf::Session::kCancelledLine);
        QVERIFY(at >= 0);
        QVERIFY2(lines.mid(at).contains("Files.html on the server is unchanged"), qPrintable(lines.join('\n')));
        QVERIFY(!lines.mid(at).contains("Finished upload"));
        s.logOff();
    }

    // Whether a log-on asks before the password travels unencrypted.
    void plainFtpAsks_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<bool>("askedThisRun");
        QTest::addColumn<bool>("asks");
        // Plain FTP asks unless the host is a loopback name or address, the scheme is ftps or
        // sftp, no host is given, or either flag is set. Hosts that only begin like a loopback
        // address, or addresses just outside its range, still ask.
        QTest::newRow("a server by name") << "ftp.example.com" << false << false << true;
        QTest::newRow("with its port") << "ftp.example.com:2121" << false << false << true;
        QTest::newRow("an address outside the loopback") << "128.0.0.1" << false << false << true;
        QTest::newRow("a name that begins like the loopback") << "127.0.0.1.example.com" << false << false << true;
        QTest::newRow("IPv6, not the loopback") << "[2001:db8::1]:21" << false << false << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1:21" << false << false << false;
        QTest::newRow("127.0.0.0/8") << "127.5.6.7" << false << false << false;
        QTest::newRow("localhost") << "LocalHost:21" << false << false << false;
        QTest::newRow("::1") << "[::1]:21" << false << false << false;
        QTest::newRow("FTP over TLS") << "ftps://ftp.example.com" << false << false << false;
        QTest::newRow("SFTP") << "sftp://ftp.example.com" << false << false << false;
        QTest::newRow("don't ask again") << "ftp.example.com" << true << false << false;
        QTest::newRow("asked in this run") << "ftp.example.com" << false << true << false;
        QTest::newRow("no server at all") << "ftp://" << false << false << false;
    }

    void plainFtpAsks()
    {
        QFETCH(QString, host);
        QFETCH(bool, dontAsk);
        QFETCH(bool, askedThisRun);
        QFETCH(bool, asks);
        QCOMPARE(wf::asksBeforePlainLogOn(host, dontAsk, askedThisRun), asks);
    }

    // A No to the question stops before anything reaches the server: the
    // Setup's server (an address for documentation, nobody's) is not
    // contacted, and the log says why nothing happened.
    void plainFtpNoContactsNothing()
    {
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"FTPHost", QStringLiteral("192.0.2.1:21"));
        s.tSettings().post();
        // The question names the host without its port, and Cancel declines it.
        m_prompts->expectPlainFtp(wf::plainLogOnQuestion("192.0.2.1"), wf::PlainFtpAnswer::Cancel);

        QVERIFY(!s.logOn());

        // The only log line explains the refusal; nothing from the server appears.
        QCOMPARE(s.lTrace().lines(), QStringList{"Not logged on: the password was not to be sent unencrypted"});
        QVERIFY(!s.ftpGet().isLoggedOn());
    }

    // Asked once: a Yes holds for the rest of the run; "Don't ask again" is
    // kept in the Setup, so the next run asks nothing either. The server is
    // the test server reached as 0.0.0.0, which is this machine without
    // being its loopback address.
    void plainFtpAskedOnceAndRemembered_data()
    {
        QTest::addColumn<wf::PlainFtpAnswer>("answer");
        QTest::newRow("yes") << wf::PlainFtpAnswer::LogOn;
        QTest::newRow("yes, don't ask again") << wf::PlainFtpAnswer::LogOnAlways;
    }

    void plainFtpAskedOnceAndRemembered()
    {
        QFETCH(wf::PlainFtpAnswer, answer);
        const QString host = QStringLiteral("0.0.0.0:%1").arg(m_server.port());
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"FTPHost", host);
        s.tSettings().post();
        // Scripted once, so a second question in this run would find nothing scripted.
        m_prompts->expectPlainFtp(wf::plainLogOnQuestion("0.0.0.0"), answer);
        QVERIFY(s.logOn());
        s.logOff();
        QVERIFY(s.logOn()); // not asked again in this run
        s.logOff();
        // Saving reports through a message with the warning icon.
        m_prompts->expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        QVERIFY(s.saveSetup());
        const bool kept = answer == wf::PlainFtpAnswer::LogOnAlways;
        // Only LogOnAlways writes PlainFtpDontAsk into the saved Setup.
        QCOMPARE(testfiles::readBytes(local("WFDefault.wfs")).contains("PlainFtpDontAsk"), kept);
        QVERIFY(m_prompts->verifyAllUsed());

        // The next run.
        m_session.reset();
        // A new Session on the same folder reads the saved Setup, as a second run would.
        m_session = std::make_unique<wf::Session>(m_folder->path(), *m_prompts);
        m_session->startUp();
        // Without the kept flag the question comes back, and Cancel makes logOn fail.
        if (!kept)
            m_prompts->expectPlainFtp(wf::plainLogOnQuestion("0.0.0.0"), wf::PlainFtpAnswer::Cancel);
        QCOMPARE(m_session->logOn(), kept);
        if (kept)
            m_session->logOff();
    }

    // Throttled, so that a transfer reports its count many times while the
    // server's replies and libcurl's notes come in between: each transfer
    // still leaves exactly one count line, with the file's size, and every
    // trail line the client reported is in the log, in its order.
    void throttledTransfersKeepEveryLine()
    {
        FtpTestServer slow;
        // Limits in both directions and a 1,000,000-byte page make each transfer report progress
        // many times.
        QVERIFY2(slow.start({"--write-limit", "524288", "--read-limit", "524288"}), qPrintable(slow.errorString()));
        QVERIFY(QDir(slow.filePath(QString())).mkpath("uploads"));
        const QByteArray page(1000 * 1000, 'p');
        QVERIFY(testfiles::writeBytes(slow.filePath("Files.html"), page));
        m_session.reset();
        m_folder = std::make_unique<QTemporaryDir>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_session = serverSession(m_folder->path(), *m_prompts, slow.host());
        wf::Session &s = *m_session;
        s.tSettings().edit();
        s.tSettings().setText(u"Directory", "uploads");
        s.tSettings().post();
        QDir().mkpath(local("Files"));
        const QByteArray first(300 * 1000, 'a'), second(200 * 1000, 'b');
        QVERIFY(testfiles::writeBytes(local("Files/first.zip"), first));
        QVERIFY(testfiles::writeBytes(local("Files/second.zip"), second));
        QStringList reported, reportedUpload;
        // Collects every trail signal of each client, with the same direction prefix the log uses.
        connect(&s.ftpGet(), &wf::FtpClient::trail, this, [&](int direction, const QString &message) {
            reported << wf::TransferLog::directionPrefix(direction) + message;
        });
        connect(&s.ftpSend(), &wf::FtpClient::trail, this, [&](int direction, const QString &message) {
            reportedUpload << wf::TransferLog::directionPrefix(direction) + message;
        });

        QVERIFY(s.logOn());
        s.getFile();
        // Four extra bytes make the send's count line differ from the fetch's: page.size() + 4.
        QVERIFY(testfiles::writeBytes(local("Files.html"), page + "sent"));
        QVERIFY(s.sendFile());
        s.logOff();
        QVERIFY(s.uploadLogOn());
        s.sendFiles({"first.zip", "second.zip"});
        s.uploadLogOff();

        // Collects the TRANSFER: count lines and marks any that fall outside a BEGIN/END block, so
        // a misplaced line fails the comparison.
        const auto countLines = [](const wf::SessionLog &log) {
            QStringList counts;
            bool inTransfer = false;
            for (const QString &line : log.lines()) {
                if (line == "TRANSFER BEGIN.")
                    inTransfer = true;
                else if (line == "TRANSFER END.")
                    inTransfer = false;
                else if (line.startsWith("TRANSFER: "))
                    counts << (inTransfer ? line : "outside a transfer: " + line);
            }
            return counts;
        };
        // One count line per transfer, with the full size, however many progress reports came in.
        QCOMPARE(countLines(s.lTrace()), (QStringList{QStringLiteral("TRANSFER: %1 Bytes").arg(page.size()),
                                                      QStringLiteral("TRANSFER: %1 Bytes").arg(page.size() + 4)}));
        QCOMPARE(countLines(s.lFTPTrace()), (QStringList{QStringLiteral("TRANSFER: %1 Bytes").arg(first.size()),
                                                         QStringLiteral("TRANSFER: %1 Bytes").arg(second.size())}));
        // Summary lines also start with "INFO: "; withoutSummaries leaves only the trail lines the
        // clients reported.
        const auto trailOf = [](const wf::SessionLog &log) {
            return withoutSummaries(log.lines().filter(QRegularExpression("^(CLIENT|SERVER|INFO): ")));
        };
        QCOMPARE(trailOf(s.lTrace()), reported);
        QCOMPARE(trailOf(s.lFTPTrace()), reportedUpload);
        // Server replies are part of the trail that must reach the log.
        QVERIFY(reported.contains("SERVER: 226 Transfer complete."));
        QCOMPARE(testfiles::readBytes(slow.filePath("uploads/second.zip")), second);
    }

    void itemsFileOnTheServer()
    {
        QVERIFY(testfiles::writeBytes(m_server.filePath("Files.html"), "page"));
        QVERIFY(testfiles::writeBytes(m_server.filePath("WFDefault.wfi"), kItemsFile));
        wf::Session &s = session();
        s.tSettings().edit();
        // With FileOnServer set, Get File also fetches the items file, and Send File also sends
        // it.
        s.tSettings().setYesNo(u"FileOnServer", true);
        s.tSettings().post();
        QVERIFY(s.logOn());

        s.getFile();
        // The two items of kItemsFile are loaded into the table, and the file is copied byte for
        // byte.
        QCOMPARE(s.tFiles().rowCount(), 2);
        QCOMPARE(testfiles::readBytes(local("WFDefault.wfi")), kItemsFile);
        // Two transfers in one command: each its own block with one count line.
        QCOMPARE(transferLines(s.lTrace()), (QStringList{"TRANSFER BEGIN.", "TRANSFER: 4 Bytes", "TRANSFER END.",
                                                         "Backup kept as " + backupName(1, kNow), "TRANSFER BEGIN.",
                                                         QStringLiteral("TRANSFER: %1 Bytes").arg(kItemsFile.size()),
                                                         "TRANSFER END.", "Finished download"}));

        s.tFiles().insert();
        s.tFiles().setInteger(u"Order", 3);
        s.tFiles().setText(u"Title", "Three");
        s.tFiles().post();
        // The items file is sent along with the page and must now hold the third item.
        s.sendFile();
        QVERIFY(testfiles::readBytes(m_server.filePath("WFDefault.wfi")).contains("<Title>Three</Title>"));
        // The items file is replaced the same way as the page.
        const QStringList lines = withPartNamesMasked(s.lTrace().lines());
        QVERIFY(lines.contains("CLIENT: STOR .WFDefault.wfi.*.wrenfold-part"));
        QVERIFY(lines.contains("Renamed .WFDefault.wfi.*.wrenfold-part to WFDefault.wfi"));
        s.logOff();
    }

    void unreadableItemsOnTheServerChangeNothing()
    {
        QVERIFY(testfiles::writeBytes(m_server.filePath("Files.html"), "page"));
        // "one" for Order cannot be read as an integer.
        QVERIFY(testfiles::writeBytes(m_server.filePath("WFDefault.wfi"),
                                      "<Links><Link><Order>one</Order></Link></Links>"));
        wf::Session &s = session();
        // A local items file that the failed fetch must leave unchanged.
        QVERIFY(testfiles::writeBytes(local("WFDefault.wfi"), kItemsFile));
        s.tSettings().edit();
        s.tSettings().setYesNo(u"FileOnServer", true);
        s.tSettings().post();
        QVERIFY(s.logOn());
        QVERIFY(errorOf([&] { s.getFile(); }).contains("'one' is not a valid integer value for field 'Order'"));
        QCOMPARE(testfiles::readBytes(local("WFDefault.wfi")), kItemsFile);
        // No row is loaded from the unreadable file.
        QCOMPARE(s.tFiles().rowCount(), 0);
        // No download copy is left behind after the failure.
        QVERIFY(!QFileInfo::exists(local("WFDefault.wfi.download")));
        QVERIFY(!s.lTrace().lines().contains("Finished download"));
        s.logOff();
    }

    void missingPageFailsTheCommand()
    {
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"Filename", "missing.html");
        s.tSettings().post();
        QVERIFY(s.logOn());
        // The error starts by naming the missing file and the folder that was searched.
        QVERIFY(errorOf([&] { s.getFile(); }).startsWith("The server has no file missing.html in folder "));
        QVERIFY(!s.lTrace().lines().contains("Finished download"));
        // No local file is created for the missing page.
        QVERIFY(!QFileInfo::exists(local("missing.html")));
        s.logOff();
    }

    // A Filename in a subfolder is fetched into the same subfolder of the
    // Wrenfold folder, made on the way when it is missing.
    void pageInASubfolderMakesItsFolder()
    {
        QVERIFY(QDir(m_server.filePath(QString())).mkpath("pages"));
        QVERIFY(testfiles::writeBytes(m_server.filePath("pages/index.html"), "a page"));
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"Filename", "pages/index.html");
        s.tSettings().post();
        // The local subfolder is absent before the fetch, so the fetch must create it.
        QVERIFY(!QFileInfo::exists(local("pages")));
        QVERIFY(s.logOn());
        s.getFile();
        QCOMPARE(testfiles::readBytes(local("pages/index.html")), QByteArray("a page"));
        QVERIFY(s.lTrace().lines().contains("Finished download"));
        s.logOff();
    }

    void uploadChosenFiles()
    {
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"Directory", "uploads");
        s.tSettings().post();
        QDir().mkpath(local("Files"));
        // Each file's content is its own name, 5 bytes long.
        for (const char *name : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"})
            QVERIFY(testfiles::writeBytes(local(QStringLiteral("Files/") + name), name));
        QVERIFY(s.uploadLogOn());

        // The files are sent in the order given, not sorted, and c.zip is not sent.
        s.sendFiles({"d.zip", "b.zip", "a.zip"});
        for (const char *name : {"a.zip", "b.zip", "d.zip"})
            QCOMPARE(testfiles::readBytes(m_server.filePath(QStringLiteral("uploads/") + name)), QByteArray(name));
        QVERIFY(!QFileInfo::exists(m_server.filePath("uploads/c.zip")));
        const QStringList ftpLines = transferLines(s.lFTPTrace());
        QCOMPARE(ftpLines.count("TRANSFER BEGIN."), 3);
        QCOMPARE(ftpLines.count("TRANSFER END."), 3);
        const QStringList stored =
            withPartNamesMasked(s.lFTPTrace().lines().filter(QRegularExpression("^CLIENT: STOR ")));
        QCOMPARE(stored, (QStringList{"CLIENT: STOR .d.zip.*.wrenfold-part", "CLIENT: STOR .b.zip.*.wrenfold-part",
                                      "CLIENT: STOR .a.zip.*.wrenfold-part"}));
        // The Main tab's line stays as it is; the summary after it names the files.
        const QStringList ending = s.lTrace().lines().mid(s.lTrace().count() - 2);
        QCOMPARE(ending.first(), QStringLiteral("Finished upload"));
        // The summary names the files in sending order; 15 Bytes is three files of 5 bytes each.
        QVERIFY2(QRegularExpression(R"(^INFO: Uploaded 3 files \(d\.zip, b\.zip, a\.zip\): 15 Bytes in [0-9.]+ s$)")
                     .match(ending.last())
                     .hasMatch(),
                 qPrintable(ending.last()));
        QCOMPARE(s.lbSentFiles().stringList().size(), 3);

        // A failure in the middle: the files before it stay, none after it is tried.
        const int finished = s.lTrace().lines().count("Finished upload");
        // gone.zip does not exist, so e.zip before it is sent, c.zip after it is never tried, and
        // no finish line is added.
        QVERIFY(!errorOf([&] { s.sendFiles({"e.zip", "gone.zip", "c.zip"}); }).isEmpty());
        QVERIFY(QFileInfo::exists(m_server.filePath("uploads/e.zip")));
        QVERIFY(!QFileInfo::exists(m_server.filePath("uploads/c.zip")));
        QCOMPARE(s.lTrace().lines().count("Finished upload"), finished);
        s.uploadLogOff();
    }

    // The page client and the upload client are logged on to the same server at the same time.
    void bothClientsAtOnce()
    {
        wf::Session &s = session();
        s.tSettings().edit();
        s.tSettings().setText(u"Directory", ""); // the server's root
        s.tSettings().post();
        QVERIFY(s.logOn());
        QVERIFY(s.uploadLogOn());
        s.logOff();
        s.uploadLogOff();
        // The upload client's QUIT is written to lFTPTrace.
        QVERIFY(s.lFTPTrace().lines().contains("CLIENT: QUIT"));
    }

    void testOpensTheAddress()
    {
        wf::Session &s = session();
        // Opens the Setup's URL joined with the page's Filename through the prompts.
        s.testPage();
        QCOMPARE(m_prompts->openedUrls, QStringList{"www.example.com/Files.html"});
        s.tSettings().edit();
        // The URL is set to spaces only and left unposted; testPage opens nothing, so the count
        // stays at 1.
        s.tSettings().setText(u"URL", "   ");
        s.testPage();
        QCOMPARE(m_prompts->openedUrls.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageTransfer)
#include "tst_pagetransfer.moc"
