/*
 * Runs FtpClient against a local FTP test server and checks log-on, listing, transfers, renaming,
 * deleting, file information, idle and dropped connections, and the exact error texts. One server,
 * filled with a fixed folder tree in initTestCase, serves most tests; tests that need a slowed,
 * idle-announcing, quickly closing or killable server start their own FtpTestServer. A Recorder
 * connected to a client turns its signals into lists of events, errors, trail lines and directory
 * entries, which the tests compare once the client calls have returned. Client calls return only
 * when their action is done, yet queued events and signal handlers still run meanwhile, so
 * handlers can act in the middle of a transfer.
 */
#include "FtpTestServer.h"
#include "TestErrors.h"

#include "base/Error.h"
#include "base/SharedLibrary.h"
#include "log/SessionLog.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "net/TransferLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using wf::FtpClient;

namespace {

// A fixed seed gives the same bytes on every run, so a failure can be repeated; tests pass
// different seeds to keep their contents apart. Qt::Uninitialized skips zero-filling because the
// loop writes every byte.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// QVERIFY and QCOMPARE only return from this helper when they fail, so callers test
// QTest::currentTestFailed afterwards to stop the calling test as well.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as the marker <missing>, which no expected content here
// equals, so a missing file fails a comparison with a visible value instead of matching an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A temporary local folder.
class LocalFolder
{
public:
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Writes `bytes` to the file `name` in it and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        writeFile(filePath(name), bytes);
        return filePath(name);
    }
    // Its files, temporary ones included.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
};

// Everything a client tells, in order.
class Recorder : public QObject
{
public:
    // Each connection uses this object as its context, so all of them end when the Recorder is
    // destroyed. A Recorder built after logOn sees only later signals, which several tests use to
    // keep log-on lines out of their checks.
    explicit Recorder(FtpClient &client)
    {
        connect(&client, &FtpClient::transferStarted, this, [this] { events << "started"; });
        connect(&client, &FtpClient::transferProgress, this,
                [this](qint64 bytes, qint64) { events << QStringLiteral("progress %1").arg(bytes); });
        connect(&client, &FtpClient::transferEnded, this, [this] { events << "ended"; });
        // An error takes its place among the transfer events by code, while its text goes to
        // errors.
        connect(&client, &FtpClient::error, this, [this](int code, const QString &description) {
            events << QStringLiteral("error %1").arg(code);
            errors << description;
        });
        connect(&client, &FtpClient::trail, this, [this](int direction, const QString &message) {
            trail.append({direction, message});
        });
        connect(&client, &FtpClient::dirEntry, this, [this](const QString &name) { entries << name; });
    }

    // The trail lines of one direction.
    QStringList lines(int direction) const
    {
        QStringList result;
        for (const auto &[d, message] : trail) {
            if (d == direction)
                result << message;
        }
        return result;
    }

    // commandStart is matched as a regular expression anchored at the start of a client line, so
    // sent("USER") matches any USER command, and characters special to regular expressions in it
    // are interpreted, not matched literally.
    bool sent(const QString &commandStart) const
    {
        return !lines(FtpClient::TrailClient).filter(QRegularExpression("^" + commandStart)).isEmpty();
    }

    // Holds "started", "progress N", "ended" and "error N" in arrival order; verifyTransfers
    // parses exactly these forms.
    QStringList events;
    QStringList errors;
    QList<QPair<int, QString>> trail;
    QStringList entries;
};

// Checks that `events` are whole transfers, one per expected size: started,
// at least one progress count, counts never going down, the last count the
// size, ended.
void verifyTransfers(const QStringList &events, const QList<qint64> &sizes)
{
    // Trace for sizes {5}: started, progress 0, progress 5, ended passes; progress 5 followed by
    // progress 3 fails the ordering check; an event left after the last ended fails the final
    // count. An empty file passes with started, progress 0, ended, because last starts at -1 and
    // must reach 0.
    qsizetype at = 0;
    for (qint64 size : sizes) {
        QVERIFY2(at < events.size() && events.at(at) == "started", qPrintable(events.join(", ")));
        ++at;
        qint64 last = -1;
        while (at < events.size() && events.at(at).startsWith("progress ")) {
            // Skips the nine characters of "progress " to read the count.
            const qint64 bytes = events.at(at).mid(9).toLongLong();
            QVERIFY2(bytes >= last, qPrintable(events.join(", ")));
            last = bytes;
            ++at;
        }
        QCOMPARE(last, size);
        QVERIFY2(at < events.size() && events.at(at) == "ended", qPrintable(events.join(", ")));
        ++at;
    }
    QCOMPARE(at, events.size());
}

} // namespace

class TestFtpClient : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    FtpTestServer m_server;
    // 1 048 593 bytes from seed 1; served as big.bin, and every download or upload of that file is
    // compared with it.
    const QByteArray m_big = randomBytes(1024 * 1024 + 17, 1);

    // passive is true by default; false selects active mode, in which roundTrip expects EPRT
    // instead of EPSV.
    wf::FtpLogOn account(bool passive = true) const
    {
        return {m_server.host(), FtpTestServer::kUser, FtpTestServer::kPassword, passive};
    }

private slots:
    // Builds the remote tree the tests expect: page.html, big.bin, empty.txt, and folders incoming
    // and list, the latter holding sub and a folder named with a space, # and %. After each
    // writeFile the slot returns if that write failed, because the check inside the helper only
    // left the helper.
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        QDir root(m_server.filePath(QString()));
        for (const char *dir : {"incoming", "list", "list/sub", "list/we ird #%"})
            QVERIFY(root.mkpath(QString::fromUtf8(dir)));
        writeFile(m_server.filePath("page.html"), "<html>\r\n<!-- start -->\r\n</html>\r\n");
        if (QTest::currentTestFailed())
            return;
        writeFile(m_server.filePath("big.bin"), m_big);
        if (QTest::currentTestFailed())
            return;
        writeFile(m_server.filePath("empty.txt"), QByteArray());
        if (QTest::currentTestFailed())
            return;
        for (const char *file : {"list/a.txt", "list/b c.txt", "list/sub/x.txt", "list/we ird #%/z.txt"})
            writeFile(m_server.filePath(QString::fromUtf8(file)), "x");
        if (QTest::currentTestFailed())
            return;
    }

    // libcurl and libcrypto are loaded when first used: a library that is
    // missing, or lacks a function, is named in words, not left to crash.
    void missingLibraryIsNamed()
    {
        try {
            // The constructor of this temporary is expected to throw; reaching QFAIL means the
            // missing library was loaded.
            wf::SharedLibrary("libwrenfold-missing.so.1", QStringLiteral("the test library"));
            QFAIL("a missing library was loaded");
        } catch (const wf::Error &e) {
            QVERIFY2(e.message().startsWith("Cannot load the test library (libwrenfold-missing.so.1): "),
                     qPrintable(e.message()));
        }
        // Loads the real libcurl by its file name; function looks up a symbol and, when it is
        // absent, throws an error naming both the library and the function.
        const wf::SharedLibrary curl("libcurl.so.4", QStringLiteral("the network library libcurl"));
        QVERIFY(curl.function<void (*)()>("curl_global_init"));
        try {
            curl.function<void (*)()>("curl_no_such_function");
            QFAIL("a missing function was found");
        } catch (const wf::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot use the network library libcurl (libcurl.so.4): it has no "
                                                 "function curl_no_such_function"));
        }
    }

    // An empty error column means the log-on succeeds. The wrong password carries the server's 530
    // reply; a line break, a user and password inside the host, or a non-numeric port are refused
    // with the given message fragment.
    void logOn_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        const QString host = m_server.host();
        QTest::newRow("good password") << host << FtpTestServer::kPassword << QString();
        QTest::newRow("wrong password") << host << "Wrong-Secret"
                                        << "The server refused the user name or password (530 Authentication failed.). "
                                           "[FTP error 67]";
        QTest::newRow("line break in the password") << host << "x\r\nDELE page.html"
                                                    << "must not contain line breaks";
        QTest::newRow("host with a password in it")
            << "wren:Wrong-Secret@" + host << FtpTestServer::kPassword << "must be a host name";
        QTest::newRow("port not a number") << "127.0.0.1:ftp" << FtpTestServer::kPassword << "must be a host name";
    }

    void logOn()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QString, error);
        FtpClient client;
        Recorder recorder(client);

        // Whether log-on succeeds or fails, the test then checks the outcome, that the message
        // never echoes the wrong password containing Secret, and that the client is idle again.
        const QString message = errorOf([&] { client.logOn({host, FtpTestServer::kUser, password, true}); });

        QCOMPARE(client.isLoggedOn(), error.isEmpty());
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.contains(error), qPrintable(message));
        QVERIFY(!message.contains("Secret"));
        QVERIFY(client.isIdle());
    }

    // The password command never leaves the client, while every other line of
    // the log-on does, each in its direction and without its line break.
    void passwordNeverInTrail()
    {
        // Two log-ons on one client, the second with a wrong password: USER appears twice among
        // client lines, the server answers 230 once and 530 once, and only the failed log-on
        // raises an error.
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());
        errorOf([&] { client.logOn({m_server.host(), FtpTestServer::kUser, "Wrong-Secret", true}); });

        QCOMPARE(recorder.lines(FtpClient::TrailClient).count("USER wren"), 2);
        QVERIFY(!recorder.lines(FtpClient::TrailServer).filter(QRegularExpression("^230 ")).isEmpty());
        QVERIFY(!recorder.lines(FtpClient::TrailServer).filter(QRegularExpression("^530 ")).isEmpty());
        QVERIFY(!recorder.lines(FtpClient::TrailInfo).isEmpty());
        for (const auto &[direction, message] : recorder.trail) {
            QVERIFY2(!message.contains("Secret") && !message.startsWith("PASS", Qt::CaseInsensitive),
                     qPrintable(message));
            QVERIFY(!message.contains('\n') && !message.contains('\r'));
        }
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY(!recorder.errors.first().contains("Secret"));
    }

    // Only the client's own password command, in whatever letter case, stays
    // out of the status list; every other line arrives as it was told, also
    // a reply or a note whose first four letters spell the same word.
    void passwordFilter_data()
    {
        // Builds 24 rows, the eight lines in each of the three directions. A row is hidden only
        // when the direction is TrailClient and the line is marked as the password command, so the
        // same text from the server or as a note is still shown; PASV and PASSWORD are never
        // treated as the command.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shown");
        const struct
        {
            const char *text;
            bool command; // the password command, were the client to send it
        } lines[] = {
            {"PASS Secret", true},
            {"pass Secret", true},
            {"Pass Secret", true},
            {"PASS", true},
            {"PASV", false},
            {"PASSWORD Secret", false},
            {"Password rules: eight letters", false},
            {"pass this line too", true},
        };
        for (int direction : {FtpClient::TrailClient, FtpClient::TrailServer, FtpClient::TrailInfo}) {
            for (const auto &line : lines) {
                const bool dropped = direction == FtpClient::TrailClient && line.command;
                QTest::addRow("%s | %s", qPrintable(wf::TransferLog::directionPrefix(direction)), line.text)
                    << direction << QString::fromLatin1(line.text) << !dropped;
            }
        }
    }

    void passwordFilter()
    {
        QFETCH(int, direction);
        QFETCH(QString, message);
        QFETCH(bool, shown);
        FtpClient client;
        wf::SessionLog log;
        QStringListModel listing;
        wf::TransferLog transferLog(client, log, listing);
        // Emitting trail directly drives TransferLog with no connection. The PASV line that
        // follows shows that the log keeps receiving after a dropped line, and that each line is
        // stored as the direction prefix plus the message, CLIENT: for TrailClient.
        emit client.trail(direction, message);
        emit client.trail(FtpClient::TrailClient, "PASV");
        const QStringList expected =
            shown ? QStringList{wf::TransferLog::directionPrefix(direction) + message, "CLIENT: PASV"}
                  : QStringList{"CLIENT: PASV"};
        QCOMPARE(log.lines(), expected);
    }

    // A list emptied while a transfer runs loses the count line with the
    // rest; the next count starts a new one instead of replacing a row the
    // list no longer holds.
    void clearedLogDuringATransfer()
    {
        FtpClient client;
        wf::SessionLog log;
        QStringListModel listing;
        wf::TransferLog transferLog(client, log, listing);
        // Traced: progress 10 puts a count row in the log; clear removes it; progress 50 adds a
        // new row, which progress 100 then replaces, so one TRANSFER: 100 Bytes line remains
        // before TRANSFER END.
        emit client.transferStarted();
        emit client.transferProgress(10, 100);
        log.clear();
        emit client.transferProgress(50, 100);
        emit client.transferProgress(100, 100);
        emit client.transferEnded();
        QCOMPARE(log.lines(), (QStringList{"TRANSFER: 100 Bytes", "TRANSFER END."}));
    }

    void workingDirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("names");
        // An empty path is sent as CWD /; other paths go to the server as given, relative ones
        // without a leading slash, and names with a space, # and % unescaped. names is sorted, as
        // the received entries are before comparing.
        QTest::newRow("empty is the root")
            << ""
            << "CWD /" << QStringList{"big.bin", "empty.txt", "incoming", "list", "page.html"};
        QTest::newRow("relative") << "list"
                                  << "CWD list" << QStringList{"a.txt", "b c.txt", "sub", "we ird #%"};
        QTest::newRow("relative, nested") << "list/sub"
                                          << "CWD list/sub" << QStringList{"x.txt"};
        QTest::newRow("absolute") << "/list/sub"
                                  << "CWD /list/sub" << QStringList{"x.txt"};
        QTest::newRow("characters a URL escapes") << "list/we ird #%"
                                                  << "CWD list/we ird #%" << QStringList{"z.txt"};
    }

    void workingDirectory()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QFETCH(QStringList, names);
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());

        client.setWorkingDirectory(path);
        client.listDirectory();

        QVERIFY2(recorder.lines(FtpClient::TrailClient).contains(command),
                 qPrintable(recorder.lines(FtpClient::TrailClient).join(" | ")));
        recorder.entries.sort();
        QCOMPARE(recorder.entries, names);
        // A listing gives directory entries but no transfer events, so events stays empty.
        QVERIFY(recorder.events.isEmpty());
    }

    void missingWorkingDirectoryKeepsTheOldOne()
    {
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());
        client.setWorkingDirectory("list/sub");

        // The failed change reports the server's 550 reply and raises one error event, yet the
        // listing afterwards still shows list/sub, so the previous folder stays in effect.
        QCOMPARE(errorOf([&] { client.setWorkingDirectory("no such folder"); }),
                 "The server could not open folder \"no such folder\" (550 No such file or directory.). [FTP error 9]");
        client.listDirectory();

        QCOMPARE(recorder.entries, QStringList{"x.txt"});
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY(recorder.events.first().startsWith("error "));
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<QString>("dataCommand");
        QTest::addColumn<QString>("otherCommand");
        // In passive mode the client must ask with EPSV and never send EPRT; in active mode the
        // reverse.
        QTest::newRow("passive") << true << "EPSV"
                                 << "EPRT";
        QTest::newRow("active") << false << "EPRT"
                                << "EPSV";
    }

    // Both directions, bytes identical, and a download replacing a local file.
    void roundTrip()
    {
        QFETCH(bool, passive);
        QFETCH(QString, dataCommand);
        QFETCH(QString, otherCommand);
        const LocalFolder local;
        // downloaded starts as a short, different file, so the final comparison shows the download
        // replaced it entirely.
        const QString downloaded = local.write("big.bin", "an older copy");
        // Seeds 2 and 3 give each mode its own upload content, and the remote name contains the
        // data command, so the two rows write different server files.
        const QByteArray sent = randomBytes(300 * 1000, passive ? 2 : 3);
        const QString toSend = local.write("send.bin", sent);
        const QString remoteName = QStringLiteral("sent %1.bin").arg(dataCommand);
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account(passive));

        // The download also hashes the bytes and writes a copy of them.
        QFile copy(local.filePath("copy.bin"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        wf::DownloadSide side;
        side.hash = true;
        side.copy = &copy;
        // With side.hash set, the download fills side.sha256 with the hex SHA-256 of the bytes,
        // compared below with QCryptographicHash's toHex.
        client.download("big.bin", downloaded, &side);
        // Closing flushes the copy before readFile opens it again below.
        copy.close();
        client.setWorkingDirectory("incoming");
        QByteArray sentSha256;
        // upload fills sentSha256 with the hex SHA-256 of the bytes it sent.
        client.upload(toSend, remoteName, &sentSha256);

        QCOMPARE(readFile(downloaded), m_big);
        // The hashes taken as the bytes went are the files'.
        QCOMPARE(side.sha256, QCryptographicHash::hash(m_big, QCryptographicHash::Sha256).toHex());
        QCOMPARE(readFile(copy.fileName()), m_big);
        QVERIFY(side.copyError.isEmpty());
        QCOMPARE(sentSha256, QCryptographicHash::hash(sent, QCryptographicHash::Sha256).toHex());
        QCOMPARE(readFile(m_server.filePath("incoming/" + remoteName)), sent);
        QVERIFY(recorder.sent(dataCommand));
        QVERIFY(!recorder.sent(otherCommand));
        // Exactly three local files remain, big.bin, send.bin and copy.bin, so neither transfer
        // leaves a temporary file behind.
        QCOMPARE(local.files().size(), 3);
    }

    // A copy that cannot be written is given up, with its reason; the
    // download itself completes.
    void downloadGoesOnWithoutItsCopy()
    {
        const LocalFolder local;
        const QString copyPath = local.write("copy.bin", "before");
        QFile copy(copyPath);
        // The copy file is opened read-only, so every write to it fails; the download must still
        // complete, copyError must start with the path in native separators, and the file must
        // still hold before.
        QVERIFY(copy.open(QIODevice::ReadOnly));
        FtpClient client;
        client.logOn(account());
        wf::DownloadSide side;
        side.copy = &copy;
        side.copyPath = copyPath;
        client.download("big.bin", local.filePath("page.bin"), &side);
        QCOMPARE(readFile(local.filePath("page.bin")), m_big);
        QVERIFY2(side.copyError.startsWith("Cannot write " + QDir::toNativeSeparators(copyPath) + ": "),
                 qPrintable(side.copyError));
        QCOMPARE(readFile(copyPath), QByteArray("before"));
    }

    void transferEvents_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<qint64>>("sizes");
        // sizes holds one expected byte count per transfer; in the third row the listing between
        // the two transfers must add no events of its own.
        QTest::newRow("one download") << QStringList{"get big.bin"} << QList<qint64>{m_big.size()};
        QTest::newRow("an empty file") << QStringList{"get empty.txt"} << QList<qint64>{0};
        QTest::newRow("two transfers, a listing between")
            << QStringList{"get big.bin", "list", "put big.bin"} << QList<qint64>{m_big.size(), m_big.size()};
    }

    void transferEvents()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<qint64>, sizes);
        const LocalFolder local;
        FtpClient client;
        client.logOn(account());
        client.setWorkingDirectory("/");
        // Attached after log-on and the change of folder, so only the steps' own events are
        // recorded.
        Recorder recorder(client);

        // A put step uploads the local file an earlier get wrote, so the third row depends on the
        // order of its steps.
        for (const QString &step : steps) {
            const QString name = step.section(' ', 1);
            if (step.startsWith("get"))
                client.download(name, local.filePath(name));
            else if (step.startsWith("put"))
                client.upload(local.filePath(name), "incoming/" + name);
            else
                client.listDirectory();
        }

        verifyTransfers(recorder.events, sizes);
    }

    void missingRemoteFileLeavesLocalFile()
    {
        const LocalFolder local;
        const QString page = local.write("page.html", "keep me");
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());

        // A refused download yields exactly one error event and no started; the existing local
        // page.html keeps its content, and no partial or temporary file is left in the folder.
        const QString message = errorOf([&] { client.download("no-such-page.html", page); });

        QCOMPARE(message, "The server has no file no-such-page.html in the log-on folder (550 No such file or "
                          "directory.). [FTP error 78]");
        QCOMPARE(recorder.events.size(), 1);
        QVERIFY(recorder.events.first().startsWith("error "));
        QCOMPARE(readFile(page), QByteArray("keep me"));
        QCOMPARE(local.files(), QStringList{"page.html"});
        // The session goes on.
        client.listDirectory();
        QVERIFY(recorder.entries.contains("page.html"));
    }

    void localFileErrors_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("error");
        // Both rows use a path inside a folder that does not exist: an upload cannot read from it,
        // and a download cannot write into it.
        QTest::newRow("upload of a missing file") << true << "Cannot read";
        QTest::newRow("download into a missing folder") << false << "Cannot write";
    }

    void localFileErrors()
    {
        QFETCH(bool, upload);
        QFETCH(QString, error);
        const LocalFolder local;
        const QString missing = local.filePath("no folder/page.html");
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());

        const QString message = errorOf([&] {
            if (upload)
                client.upload(missing, "incoming/never.html");
            else
                client.download("page.html", missing);
        });

        // The message names both the problem and the local path; nothing reaches the server's
        // incoming folder, and the client stays logged on after a local failure.
        QVERIFY2(message.contains(error) && message.contains(missing), qPrintable(message));
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY(!QFile::exists(m_server.filePath("incoming/never.html")));
        QVERIFY(client.isLoggedOn());
    }

    void droppedConnectionLeavesLocalFile()
    {
        FtpTestServer slowServer;
        // A separate server started with a write limit, so the 2 MiB download is still running
        // when the transferStarted handler below kills the server.
        QVERIFY2(slowServer.start({"--write-limit", "65536"}), qPrintable(slowServer.errorString()));
        writeFile(slowServer.filePath("page.html"), randomBytes(2 * 1024 * 1024, 4));
        if (QTest::currentTestFailed())
            return;
        const LocalFolder local;
        const QString page = local.write("page.html", "keep me");
        FtpClient client;
        Recorder recorder(client);
        client.logOn({slowServer.host(), FtpTestServer::kUser, FtpTestServer::kPassword, true});
        connect(&client, &FtpClient::transferStarted, &recorder, [&slowServer] { slowServer.kill(); });

        const QString message = errorOf([&] { client.download("page.html", page); });

        // Only the start is compared: it names the host and the port of the connection that broke,
        // while the error code at the end is left open. Afterwards events begin with started and
        // end with an error, without ended, the local file keeps its content, and the client is
        // idle.
        QVERIFY2(message.startsWith(QStringLiteral("The connection to 127.0.0.1 port %1 broke off while fetching file "
                                                   "page.html in the log-on folder. [FTP error ")
                                        .arg(slowServer.port())),
                 qPrintable(message));
        QCOMPARE(recorder.events.first(), "started");
        QVERIFY(recorder.events.last().startsWith("error "));
        QVERIFY(!recorder.events.contains("ended"));
        QCOMPARE(readFile(page), QByteArray("keep me"));
        QCOMPARE(local.files(), QStringList{"page.html"});
        QVERIFY(client.isIdle());
    }

    void lineBreaksNeverReachTheServer_data()
    {
        // Each number selects one client call in the switch below; 6 and any other value fall to
        // fileInfo.
        QTest::addColumn<int>("action");
        QTest::newRow("working directory") << 0;
        QTest::newRow("download") << 1;
        QTest::newRow("upload") << 2;
        QTest::newRow("rename from") << 3;
        QTest::newRow("rename to") << 4;
        QTest::newRow("delete") << 5;
        QTest::newRow("file info") << 6;
    }

    // A line break in a name would end the command and start another one.
    void lineBreaksNeverReachTheServer()
    {
        QFETCH(int, action);
        // injected holds the line break followed by a command that would delete victim.txt. Each
        // action must throw, the victim must still exist, and no client line may start with DELE.
        const QString victim = m_server.filePath("incoming/victim.txt");
        writeFile(victim, "x");
        if (QTest::currentTestFailed())
            return;
        const QString injected = QStringLiteral("a\r\nDELE /incoming/victim.txt");
        const LocalFolder local;
        const QString localFile = local.write("page.html", "page");
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());

        const QString message = errorOf([&] {
            switch (action) {
            case 0:
                return client.setWorkingDirectory(injected);
            case 1:
                client.download(injected, localFile);
                return;
            case 2:
                return client.upload(localFile, injected);
            case 3:
                return client.rename(injected, "renamed.txt");
            case 4:
                return client.rename("page.html", injected);
            case 5:
                return client.remove(injected);
            default:
                client.fileInfo(injected);
            }
        });

        QVERIFY2(!message.isEmpty(), "no error");
        QVERIFY(QFile::exists(victim));
        QVERIFY(!recorder.sent("DELE"));
    }

    // Size and time as the server tells them; a missing file is an answer, not
    // a failure.
    void fileInfo()
    {
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());
        // The server file's modification time in UTC, allowed to differ by up to one second from
        // the reported one.
        const QDateTime written = QFileInfo(m_server.filePath("big.bin")).lastModified().toUTC();

        const wf::RemoteFileInfo big = client.fileInfo("big.bin");
        client.setWorkingDirectory("list");
        // A nested relative name is resolved against the working directory list; a missing file
        // compares equal to a default RemoteFileInfo and throws nothing. Information queries raise
        // no transfer events, and big.bin is asked about with both MDTM and SIZE.
        const wf::RemoteFileInfo nested = client.fileInfo("sub/x.txt");
        const wf::RemoteFileInfo missing = client.fileInfo("no-such-file.txt");

        QVERIFY(big.exists);
        QCOMPARE(big.size, m_big.size());
        QVERIFY2(qAbs(big.modified.secsTo(written)) <= 1, qPrintable(big.modified.toString(Qt::ISODate)));
        QVERIFY(nested.exists);
        QCOMPARE(nested.size, 1);
        QCOMPARE(missing, wf::RemoteFileInfo{});
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(recorder.sent("MDTM big.bin") && recorder.sent("SIZE big.bin"));
    }

    // Rename and delete act in the working directory; a refused step fails
    // the action and leaves the files as they were.
    void renameAndRemove()
    {
        // moves is set up apart from the shared tree because this test moves and deletes its
        // files.
        QDir(m_server.filePath(QString())).mkpath("moves");
        writeFile(m_server.filePath("moves/a.txt"), "a");
        if (QTest::currentTestFailed())
            return;
        writeFile(m_server.filePath("moves/b.txt"), "b");
        if (QTest::currentTestFailed())
            return;
        FtpClient client;
        Recorder recorder(client);
        client.logOn(account());
        client.setWorkingDirectory("moves");

        // Traced: a.txt becomes c.txt, then c.txt replaces b.txt, so b.txt holds a and neither
        // a.txt nor c.txt remains.
        client.rename("a.txt", "c.txt");
        client.rename("c.txt", "b.txt"); // pyftpdlib replaces an existing file
        QCOMPARE(readFile(m_server.filePath("moves/b.txt")), QByteArray("a"));
        QVERIFY(!QFile::exists(m_server.filePath("moves/a.txt")));
        QVERIFY(!QFile::exists(m_server.filePath("moves/c.txt")));

        // The refused first step ends the rename, so RNTO d.txt is never sent. Deleting b.txt
        // twice fails the second time with 550, giving two errors in all while the session stays
        // logged on.
        QCOMPARE(
            errorOf([&] { client.rename("gone.txt", "d.txt"); }),
            "The server could not rename gone.txt in folder moves (550 No such file or directory.). [FTP error 21]");
        QVERIFY(!recorder.sent("RNTO d.txt"));
        client.remove("b.txt");
        QVERIFY(!QFile::exists(m_server.filePath("moves/b.txt")));
        QVERIFY(errorOf([&] {
                    client.remove("b.txt");
                }).startsWith("The server could not delete b.txt in folder moves (550 "));
        QCOMPARE(recorder.errors.size(), 2);
        QVERIFY(client.isLoggedOn());
    }

    void refusedWithoutLogOn()
    {
        const LocalFolder local;
        FtpClient client;
        Recorder recorder(client);
        // On a client that never logged on, each action throws Not logged on before any line or
        // event; logging off without a session is no error.
        const QList<std::function<void()>> actions{
            [&] { client.setWorkingDirectory("list"); },
            [&] { client.listDirectory(); },
            [&] { client.download("page.html", local.filePath("page.html")); },
            [&] { client.upload(local.filePath("page.html"), "page.html"); },
            [&] { client.fileInfo("page.html"); },
            [&] { client.rename("page.html", "other.html"); },
            [&] { client.remove("page.html"); },
        };
        for (const auto &action : actions)
            QCOMPARE(errorOf(action), "Not logged on");
        QCOMPARE(errorOf([&] { client.logOff(); }), QString());
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(recorder.trail.isEmpty());
    }

    // While an action runs, the caller's events go on (a window stays usable),
    // and a second action on the same client is refused.
    // Time between two actions is no limit. A connection idle for longer
    // than the silence time-out still logs off with QUIT and renames with
    // its commands; one that the server closed after its own idle time-out
    // (shorter still) logs off quietly, and any other action logs on again.
    // Both moments are waited for as the server announces them: the
    // connection idle for long enough, or closed.
    void idleConnection_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("note");
        const QString closed = "The server had already closed the connection (421 Control connection timed out.); "
                               "logged off";
        const QString again = "The server closed the connection while it was idle (421 Control connection timed "
                              "out.); logging on again";
        QTest::newRow("idle: log off") << false << "logoff" << QString();
        QTest::newRow("idle: rename") << false << "rename" << QString();
        QTest::newRow("idle: download") << false << "download" << QString();
        QTest::newRow("dropped: log off") << true << "logoff" << closed;
        QTest::newRow("dropped: download") << true << "download" << again;
        QTest::newRow("dropped: upload") << true << "upload" << again;
        QTest::newRow("dropped: list") << true << "list" << again;
    }

    void idleConnection()
    {
        QFETCH(bool, dropped);
        QFETCH(QString, action);
        QFETCH(QString, note);
        // setTimeouts takes a 30-second limit and this one-second silence time-out; the recorder
        // is attached only after log-on and the change of folder, so its trail covers just the
        // tested action.
        constexpr std::chrono::seconds kSilence{1};
        FtpTestServer server;
        // Dropped: the server closes a connection idle for half a second.
        // Idle: it says when the connection has sat for one and a half times
        // the silence time-out, and keeps it.
        QVERIFY2(server.start(dropped ? QStringList{"--idle-timeout", "0.5"} : QStringList{"--announce-idle", "1.5"}),
                 qPrintable(server.errorString()));
        QVERIFY(QDir(server.filePath(QString())).mkpath("sub"));
        writeFile(server.filePath("sub/page.html"), "the page");
        if (QTest::currentTestFailed())
            return;
        const LocalFolder local;
        FtpClient client;
        client.setTimeouts({std::chrono::seconds(30), kSilence});
        client.logOn({server.host(), FtpTestServer::kUser, FtpTestServer::kPassword, true});
        client.setWorkingDirectory("sub");
        const Recorder recorder(client);
        // waitForLine blocks until the server reports the wanted state, so the action starts only
        // once the connection is idle long enough or closed.
        QVERIFY(server.waitForLine(dropped ? "closed an idle connection" : "idle connection"));

        const QString message = errorOf([&] {
            if (action == "logoff") {
                client.logOff();
            } else if (action == "rename") {
                client.rename("page.html", "renamed.html");
            } else if (action == "download") {
                client.download("page.html", local.filePath("page.html"));
            } else if (action == "upload") {
                client.upload(local.write("up.txt", "sent"), "up.txt");
            } else if (action == "list") {
                client.listDirectory();
            }
        });

        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY(recorder.errors.isEmpty());
        const QStringList notes = recorder.lines(FtpClient::TrailInfo);
        // With no expected note, no info line may mention a closed connection; otherwise the exact
        // note must appear among the info lines.
        if (note.isEmpty())
            QVERIFY2(notes.filter("closed the connection").isEmpty(), qPrintable(notes.join('\n')));
        else
            QVERIFY2(notes.contains(note), qPrintable(notes.join('\n')));
        if (action == "logoff") {
            QVERIFY(!client.isLoggedOn());
            // QUIT is sent only when the connection was still open; a dropped one logs off without
            // it.
            QCOMPARE(recorder.sent("QUIT"), !dropped);
            return;
        }
        if (action == "rename")
            QCOMPARE(readFile(server.filePath("sub/renamed.html")), QByteArray("the page"));
        else if (action == "download")
            QCOMPARE(readFile(local.filePath("page.html")), QByteArray("the page"));
        else if (action == "upload")
            QCOMPARE(readFile(server.filePath("sub/up.txt")), QByteArray("sent"));
        else if (action == "list")
            QVERIFY(recorder.entries.contains("page.html"));
        // A dropped connection has been logged on again by the action, so the client must still be
        // logged on; the log-off ends that session.
        QVERIFY(client.isLoggedOn());
        client.logOff();
    }

    void busyWhileAnActionRuns()
    {
        const LocalFolder local;
        FtpClient client;
        client.logOn(account());
        bool timerRan = false;
        QStringList refusals;
        bool idleDuring = true;
        // The handler runs in the middle of the download: it records that the client is not idle
        // and collects three refusals, for listing, log-off and log-on.
        connect(&client, &FtpClient::transferStarted, &client, [&] {
            idleDuring = client.isIdle();
            refusals << errorOf([&] { client.listDirectory(); }) << errorOf([&] { client.logOff(); })
                     << errorOf([&] { client.logOn(account()); });
        });
        // A zero-delay timer queued before the download fires during it, showing that events keep
        // running while the call waits.
        QTimer::singleShot(0, &client, [&] { timerRan = true; });

        client.download("big.bin", local.filePath("big.bin"));

        QVERIFY(timerRan);
        QVERIFY(!idleDuring);
        QCOMPARE(refusals, QStringList(3, "The FTP client is busy"));
        QVERIFY(client.isIdle());
        QVERIFY(client.isLoggedOn());
        QCOMPARE(readFile(local.filePath("big.bin")), m_big);
    }

    // Each client keeps its own control connection: no second log-on for later
    // actions, and one client's log-off leaves the other logged on.
    void twoClientsAtOnce()
    {
        FtpClient first;
        FtpClient second;
        first.logOn(account());
        second.logOn(account(false));
        // The first client is passive, the second active. The recorders are attached after both
        // log-ons, so a USER line would mean a fresh log-on. The second client's entries are the
        // four of list, then x.txt from its listing of list/sub made after the first client logged
        // off.
        Recorder firstRecorder(first);
        Recorder secondRecorder(second);

        first.setWorkingDirectory("list/sub");
        second.setWorkingDirectory("list");
        first.listDirectory();
        second.listDirectory();
        first.logOff();
        second.setWorkingDirectory("/list/sub");
        second.listDirectory();

        QCOMPARE(firstRecorder.entries, QStringList{"x.txt"});
        QCOMPARE(secondRecorder.entries.size(), 5);
        QCOMPARE(secondRecorder.entries.last(), "x.txt");
        QVERIFY(!firstRecorder.sent("USER") && !secondRecorder.sent("USER"));
        QVERIFY(!first.isLoggedOn());
        QVERIFY(second.isLoggedOn());
    }

    void logOffSaysQuit()
    {
        FtpClient client;
        client.logOn(account());
        Recorder recorder(client);

        client.logOn(account()); // a second log-on ends the first session
        QVERIFY(recorder.sent("QUIT"));
        // Clearing the trail leaves only what logOff sends: the single QUIT line and the server's
        // 221 reply; afterwards any action is refused.
        recorder.trail.clear();
        client.logOff();

        QVERIFY(!client.isLoggedOn());
        QCOMPARE(recorder.lines(FtpClient::TrailClient), QStringList{"QUIT"});
        QVERIFY(!recorder.lines(FtpClient::TrailServer).filter(QRegularExpression("^221 ")).isEmpty());
        QCOMPARE(errorOf([&] { client.listDirectory(); }), "Not logged on");
    }
};

// Runs the slots in declaration order without a GUI application object; the moc include supplies
// the Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFtpClient)
#include "tst_ftpclient.moc"
