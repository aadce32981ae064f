#include "FtpTestServer.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "net/FtpJob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using wf::FtpClient;

namespace {

// Short time-outs, so that a stall fails the action in a second or two.
const wf::FtpTimeouts kShortTimeouts{std::chrono::seconds(2), std::chrono::seconds(1)};

// A password that no server reply, file name or message would hold by chance.
const QString kPassword = QStringLiteral("Zq8-unmistakable-Secret");

// A trail that grows without end would fill the status log. A log-on and one
// action take a few dozen lines; a server that answers with endless lines is
// cut off by libcurl after 300 KB of reply, some thousands of lines.
constexpr qsizetype kMostTrailLines = 10000;

using testfiles::readBytes;

// What a client told, with the password looked for in every word of it.
struct Told
{
    QStringList trail;
    QStringList errors;
    QStringList events;

    explicit Told(FtpClient &client)
    {
        QObject::connect(&client, &FtpClient::trail, &client,
                         [this](int, const QString &message) { trail << message; });
        QObject::connect(&client, &FtpClient::error, &client,
                         [this](int, const QString &description) { errors << description; });
        QObject::connect(&client, &FtpClient::transferStarted, &client, [this] { events << "started"; });
        QObject::connect(&client, &FtpClient::transferEnded, &client, [this] { events << "ended"; });
    }

    bool mentionsPassword() const
    {
        for (const QString &text : trail + errors) {
            if (text.contains(kPassword))
                return true;
        }
        return false;
    }
};

} // namespace

class TestFtpFaults : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    const QByteArray m_page = QByteArray(100 * 1000, 'p');

private slots:
    // Each fault of a misbehaving server ends the action with an error the
    // user can read, in bounded time and memory; the password shows nowhere,
    // and a failed download leaves the local file as it was.
    void serverFaults_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");

        // "PORT" stands for the server's port. Words first, then the code
        // and libcurl's text; what the server said, in brackets.
        const QString kTimeout =
            "The server at 127.0.0.1 port PORT stopped answering. [FTP error 28: Timeout was reached";
        const QString kDropped =
            "The connection to 127.0.0.1 port PORT broke off. [FTP error 56: Failure when receiving data from the peer";
        const QString kTooLong =
            "The server at 127.0.0.1 port PORT sent a reply longer than any FTP reply. [FTP error 56: "
            "Failure when receiving data from the peer (Too large response headers";
        const QString kPage = " file page.html in the log-on folder";
        const QString kSent = " file sent.html in the log-on folder";
        const auto row = [](const char *name, const QStringList &fault, const char *action, const QString &error) {
            QTest::newRow(name) << fault << QString::fromLatin1(action) << error;
        };
        // Log-on.
        row("no greeting", {"--stall-on", "GREETING"}, "logon", kTimeout);
        row("closed after USER", {"--close-after", "USER"}, "logon", kDropped);
        row("closed after PASS", {"--close-after", "PASS"}, "logon", kDropped);
        // libcurl takes 421 ("closing control connection") for a time-out.
        row("421 on USER", {"--reply", "USER", "421"}, "logon",
            "The server at 127.0.0.1 port PORT ended the session (421 'USER wren': fault injected). [FTP error 28]");
        row("530 on PASS, repeating it", {"--reply", "PASS", "530"}, "logon",
            "The server refused the user name or password (530 'PASS ********': fault injected). [FTP error 67]");
        row("malformed greeting", {"--malformed-reply", "GREETING"}, "logon", kTimeout);
        row("endless greeting line", {"--endless-reply", "GREETING"}, "logon", kTooLong);
        row("endless reply lines", {"--endless-lines", "GREETING"}, "logon", kTooLong);
        // Working directory and listing.
        row("closed after CWD", {"--close-after", "CWD"}, "cwd", kDropped);
        row("421 on CWD", {"--reply", "CWD", "421"}, "cwd",
            "The server at 127.0.0.1 port PORT ended the session (421 'CWD /': fault injected). [FTP error 28");
        row("stall on NLST", {"--stall-on", "NLST"}, "list", kTimeout);
        row("endless listing line", {"--endless-listing"}, "list",
            "The server's listing holds a line of more than 65536 bytes. [FTP error 23]");
        row("too many names", {"--list-entries", "100001"}, "list",
            "The server's listing holds more than 100000 names: Wrenfold reads no more of it. [FTP error 23]");
        // Download.
        row("closed after RETR", {"--close-after", "RETR"}, "get",
            "The connection to 127.0.0.1 port PORT broke off while fetching" + kPage + ". [FTP error 56");
        row("stall on RETR", {"--stall-on", "RETR"}, "get",
            "The server at 127.0.0.1 port PORT stopped answering while fetching" + kPage + ". [FTP error 28");
        row("data dropped halfway", {"--drop-data-after", "40000"}, "get",
            "The connection to 127.0.0.1 port PORT broke off while fetching" + kPage +
                " (426 Connection closed; transfer aborted.). [FTP error 18]");
        row("data stalls halfway", {"--stall-data-after", "40000"}, "get",
            "The server at 127.0.0.1 port PORT stopped answering while fetching" + kPage + ". [FTP error 28");
        row("450 on RETR", {"--reply", "RETR", "450"}, "get",
            "The server could not send" + kPage + " (450 'RETR page.html': fault injected). [FTP error 19]");
        row("550 on RETR", {"--reply", "RETR", "550"}, "get",
            "The server has no" + kPage + " (550 'RETR page.html': fault injected). [FTP error 78]");
        row("endless reply to RETR", {"--endless-reply", "RETR"}, "get", kTooLong);
        // The whole page arrives, but not the size the server told: a page
        // cut at that size lost its end, so neither is taken.
        row("SIZE smaller than the file", {"--size-off-by", "-500"}, "get",
            "The server told a size of 99500 Bytes for page.html but sent 100000 Bytes; the local copy stays as it "
            "was. [FTP error 8]");
        row("SIZE larger than the file", {"--size-off-by", "500"}, "get",
            "The server told a size of 100500 Bytes for page.html but sent 100000 Bytes; the local copy stays as it "
            "was. [FTP error 18]");
        // Upload.
        row("closed after STOR", {"--close-after", "STOR"}, "put",
            "The connection to 127.0.0.1 port PORT broke off while sending" + kSent + ". [FTP error 56");
        // Whether the server's 426 arrives before the broken pipe is noticed
        // is a race: the start of the sentence is the same.
        row("upload dropped halfway", {"--drop-data-after", "40000"}, "put",
            "The connection to 127.0.0.1 port PORT broke off while sending" + kSent);
        for (const char *code : {"451", "452", "553"})
            row(qPrintable(QStringLiteral("%1 on STOR").arg(code)), {"--reply", "STOR", code}, "put",
                "The server did not take" + kSent +
                    QStringLiteral(" (%1 'STOR sent.html': fault injected). [FTP error 25]").arg(code));
    }

    void serverFaults()
    {
        QFETCH(QStringList, fault);
        QFETCH(QString, action);
        QFETCH(QString, error);
        FtpTestServer server(FtpTestServer::kFaulty, kPassword);
        // The server stalls for longer than the client waits; a transfer that
        // stops halfway is noticed once the bytes before fall out of libcurl's
        // few seconds of speed average.
        QVERIFY2(server.start(fault + QStringList{"--stall-seconds", "30", "--endless-bytes", "100000000"}),
                 qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("page.html"), m_page));
        QTemporaryDir local;
        const QString page = local.filePath("page.html");
        QVERIFY(testfiles::writeBytes(page, "the local page"));
        const QString upload = local.filePath("upload.bin");
        QVERIFY(testfiles::writeBytes(upload, m_page));
        FtpClient client;
        client.setTimeouts(kShortTimeouts);
        const Told told(client);

        const QString message = errorOf([&] {
            client.logOn({server.host(), FtpTestServer::kUser, kPassword, true});
            if (action == "cwd")
                client.setWorkingDirectory("/");
            else if (action == "list")
                client.listDirectory();
            else if (action == "get")
                client.download("page.html", page);
            else if (action == "put")
                client.upload(upload, "sent.html");
        });

        QVERIFY2(message.startsWith(QString(error).replace("PORT", QString::number(server.port()))),
                 qPrintable(message));
        QCOMPARE(told.errors.size(), 1);
        QVERIFY(!told.events.contains("ended"));
        QVERIFY(client.isIdle());
        QVERIFY2(told.trail.size() < kMostTrailLines, qPrintable(QString::number(told.trail.size())));
        QVERIFY(!message.contains(kPassword));
        QVERIFY(!told.mentionsPassword());
        QCOMPARE(readBytes(page), QByteArray("the local page"));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"page.html", "upload.bin"}));
    }

    // The password is hidden where it stands as a word of its own, and only
    // there: a mask inside other words would both spoil the message and
    // point at the password's letters.
    void maskSecret_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("echoed in quotes") << QByteArray("530 bad password 'secret'") << QByteArray("secret")
                                          << QByteArray("530 bad password '********'");
        QTest::newRow("at the end") << QByteArray("530 PASS secret") << QByteArray("secret")
                                    << QByteArray("530 PASS ********");
        QTest::newRow("one letter inside words")
            << QByteArray("530 Login incorrect.") << QByteArray("e") << QByteArray("530 Login incorrect.");
        QTest::newRow("one letter alone")
            << QByteArray("530 bad password e.") << QByteArray("e") << QByteArray("530 bad password ********.");
        QTest::newRow("part of a longer word")
            << QByteArray("220 secretary ready") << QByteArray("secret") << QByteArray("220 secretary ready");
        QTest::newRow("of signs only") << QByteArray("530 '!!' refused, failed!!") << QByteArray("!!")
                                       << QByteArray("530 '********' refused, failed********");
    }

    void maskSecret()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, secret);
        QFETCH(QByteArray, shown);
        QCOMPARE(wf::maskSecret(text, secret), shown);
    }

    // Against a real server: only the reply to the password command hides
    // the password (a server that repeats a refused one); every other reply
    // stays as the server wrote it, whether the password is one letter, a
    // word of the dialogue, the user name or the name of a folder. Where the
    // password can be read anyway (the user name in "USER wren"), the row
    // says so.
    void passwordInTheTrail_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("folder"); // entered and listed after the log-on
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("hidden"); // the password stands nowhere in the trail and the errors
        const QString user = FtpTestServer::kUser;
        QTest::newRow("one letter, refused")
            << int(FtpTestServer::kPyftpdlib) << "other"
            << "e" << QString() << QStringList{"220 pyftpdlib 1.5.7 ready.", "530 Authentication failed."} << false;
        QTest::newRow("one letter, also a folder")
            << int(FtpTestServer::kPyftpdlib) << "a"
            << "a"
            << "a" << QStringList{"230 Login successful.", "250 \"/a\" is the current directory.", "CWD a"} << false;
        QTest::newRow("a word of the dialogue")
            << int(FtpTestServer::kPyftpdlib) << "Transfer"
            << "Transfer"
            << "list" << QStringList{"226 Transfer complete.", "250 \"/list\" is the current directory."} << false;
        QTest::newRow("the user name") << int(FtpTestServer::kPyftpdlib) << user << user << "list"
                                       << QStringList{"USER " + user, "230 Login successful."} << false;
        QTest::newRow("a folder name") << int(FtpTestServer::kPyftpdlib) << "list"
                                       << "list"
                                       << "list"
                                       << QStringList{"CWD list", "250 \"/list\" is the current directory.",
                                                      "226 Transfer complete."}
                                       << false;
        QTest::newRow("repeated by the server") << int(FtpTestServer::kFaulty) << kPassword << kPassword << QString()
                                                << QStringList{"530 'PASS ********': fault injected"} << true;
    }

    void passwordInTheTrail()
    {
        QFETCH(int, kind);
        QFETCH(QString, serverPassword);
        QFETCH(QString, password);
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);
        QFETCH(bool, hidden);
        FtpTestServer server(FtpTestServer::Kind(kind), serverPassword);
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(server.filePath(folder)));
        QVERIFY2(server.start(kind == FtpTestServer::kFaulty ? QStringList{"--reply", "PASS", "530"} : QStringList{}),
                 qPrintable(server.errorString()));
        FtpClient client;
        const Told told(client);
        const QString message = errorOf([&] { client.logOn({server.host(), FtpTestServer::kUser, password, true}); });
        if (client.isLoggedOn()) {
            if (!folder.isEmpty()) {
                client.setWorkingDirectory(folder);
                client.listDirectory();
            }
            client.logOff();
        }
        const QString trail = told.trail.join('\n') + '\n' + message;
        for (const QString &line : expected)
            QVERIFY2(told.trail.contains(line), qPrintable(trail));
        QVERIFY2(!trail.contains("********") || hidden, qPrintable(trail));
        if (hidden)
            QVERIFY2(!trail.contains(password) && !told.errors.join('\n').contains(password), qPrintable(trail));
    }

    // Nobody listens on the port: the log-on fails at once, with the system's reason.
    void nobodyListening()
    {
        FtpTestServer server(FtpTestServer::kFaulty, kPassword);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        const QString host = server.host();
        server.stop();
        FtpClient client;
        client.setTimeouts(kShortTimeouts);

        const QString message = errorOf([&] { client.logOn({host, FtpTestServer::kUser, kPassword, true}); });

        const QString words = QStringLiteral("Nothing answers at 127.0.0.1 port %1: is the server running and the Host "
                                             "right? [FTP error 7: Couldn't connect to server")
                                  .arg(host.section(':', 1));
        QVERIFY2(message.startsWith(words), qPrintable(message));
        QVERIFY(!client.isLoggedOn());
    }

    // A server that does not know SIZE still sends the file: it arrives
    // whole, and its size is not known.
    void downloadFromAServerWithoutSize()
    {
        FtpTestServer server(FtpTestServer::kFaulty, kPassword);
        QVERIFY2(server.start({"--reply", "SIZE", "502"}), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("page.html"), m_page));
        QTemporaryDir local;
        const QString page = local.filePath("page.html");
        FtpClient client;
        const Told told(client);
        client.logOn({server.host(), FtpTestServer::kUser, kPassword, true});

        const wf::RemoteFileInfo info = client.download("page.html", page);

        QCOMPARE(readBytes(page), m_page);
        QCOMPARE(info.size, -1);
        QVERIFY(told.trail.contains("SIZE page.html"));
        QVERIFY(told.errors.isEmpty());
        QVERIFY(told.events.contains("ended"));
    }

    void thousandsOfEntries()
    {
        FtpTestServer server(FtpTestServer::kFaulty, kPassword);
        QVERIFY2(server.start({"--list-entries", "20000"}), qPrintable(server.errorString()));
        FtpClient client;
        QStringList names;
        connect(&client, &FtpClient::dirEntry, &client, [&names](const QString &name) { names << name; });
        client.logOn({server.host(), FtpTestServer::kUser, kPassword, true});

        client.listDirectory();

        QCOMPARE(names.size(), 20000);
        QCOMPARE(names.first(), "entry-00000.html");
        QCOMPARE(names.last(), "entry-19999.html");
    }

    // A cancelled download stops although the server keeps sending, and the
    // local file stays as it was.
    void cancelledDownload()
    {
        FtpTestServer server(FtpTestServer::kPyftpdlib, kPassword);
        QVERIFY2(server.start({"--write-limit", "65536"}), qPrintable(server.errorString()));
        QVERIFY(testfiles::writeBytes(server.filePath("big.bin"), QByteArray(4 * 1024 * 1024, 'b')));
        QTemporaryDir local;
        const QString path = local.filePath("big.bin");
        QVERIFY(testfiles::writeBytes(path, "kept"));
        FtpClient client;
        const Told told(client);
        client.logOn({server.host(), FtpTestServer::kUser, kPassword, true});
        connect(&client, &FtpClient::transferStarted, &client, [&client] { client.cancel(); });

        const QString message = errorOf([&] { client.download("big.bin", path); });

        QCOMPARE(message, "The FTP action was cancelled. [FTP error 42]");
        QVERIFY(!told.events.contains("ended"));
        QCOMPARE(readBytes(path), QByteArray("kept"));
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
        client.cancel(); // idle: nothing to stop
        QVERIFY(client.isIdle());
    }
};

QTEST_GUILESS_MAIN(TestFtpFaults)
#include "tst_ftpfaults.moc"
