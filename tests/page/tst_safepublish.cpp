#include "FtpTestServer.h"
#include "HttpTestServer.h"
#include "ServerSession.h"
#include "SftpTestServer.h"
#include "TestErrors.h"
#include "TestFiles.h"
#include "TransferLines.h"

#include "model/SetupFile.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "page/PageBackups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QStringListModel>
#include <QSysInfo>
#include <QTest>

using testfiles::readBytes;
using testfiles::writeBytes;
using wf::Answer;
using wf::MessageIcon;

namespace {

// Whether `lines` holds `expected` in this order, other lines between them.
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    qsizetype at = 0;
    for (const QString &line : lines) {
        if (at < expected.size() && line == expected.at(at))
            ++at;
    }
    return at == expected.size();
}

// The names in a server folder, hidden ones included.
QStringList namesIn(const FtpTestServer &server)
{
    return QDir(server.filePath(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The temporary copies of Files.html that sendings left in a server folder.
QStringList partsIn(const FtpTestServer &server)
{
    return namesIn(server).filter(QRegularExpression("^\\.Files\\.html\\.\\d+-[0-9a-f]{8}\\.wrenfold-part$"));
}

// The name Get File gives a backup of `bytes` that it leaves for the system
// to write out, in this run of the system; a system that tells no boot id
// has it synced and named at once.
QString unsyncedName(const QString &name, const QByteArray &bytes)
{
    if (QSysInfo::bootUniqueId().isEmpty())
        return name;
    return name + ".unsynced." + QSysInfo::bootUniqueId() + "." +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray pageWithList(const QByteArray &list)
{
    return "<html>\r\n<!-- LINKSTART -->\r\n" + list + "\r\n<!-- LINKEND -->\r\n</html>\r\n";
}

} // namespace

class TestSafePublish : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    FtpTestServer m_server;

    void putOnServer(const QByteArray &page) { QVERIFY(writeBytes(m_server.filePath("Files.html"), page)); }

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    // A second client looks at the live page at every step the sending
    // reports: before the upload, while it runs (each progress line), once
    // the temporary file on the server is complete (the size check, just
    // before the rename), and after the rename. It finds the old page or the
    // new one, each whole; never a missing or a partial page. It asks for
    // the size (a page written in place would show every size on its way).
    // The checks follow the session's own lines, not a clock, so every run
    // looks at the same moments.
    void othersNeverSeeAHalfSentPage()
    {
        FtpTestServer slow;
        QVERIFY2(slow.start({"--read-limit", "131072"}), qPrintable(slow.errorString()));
        const QByteArray oldPage = QByteArray(100 * 1024, 'o');
        const QByteArray newPage = QByteArray(256 * 1024, 'n');
        QVERIFY(writeBytes(slow.filePath("Files.html"), oldPage));
        SessionOnServer s(slow.host());
        QVERIFY(writeBytes(s.local("Files.html"), newPage));
        QVERIFY(s.session.logOn());
        wf::FtpClient poller;
        poller.logOn({slow.host(), FtpTestServer::kUser, FtpTestServer::kPassword, true});

        QStringList seen; // the step's line, then the live page's size (-1: missing)
        bool checkedWithPartComplete = false;
        const auto lookOnce = [&](const QString &step) {
            const wf::RemoteFileInfo page = poller.fileInfo("Files.html");
            seen << step + " -> " + QString::number(page.exists ? page.size : -1);
            if (step.startsWith("Size on the server: ")) {
                const QStringList parts = partsIn(slow);
                QCOMPARE(parts.size(), 1);
                QCOMPARE(QFileInfo(slow.filePath(parts.first())).size(), newPage.size());
                QCOMPARE(page.size, oldPage.size());
                checkedWithPartComplete = true;
            }
        };
        // Lines that arrive while the poller itself waits on the server are
        // looked at as soon as it is free again. The steps after the upload
        // never wait: the session goes on only once every look has returned.
        QStringList waiting;
        const auto look = [&] {
            waiting << s.session.lTrace().lines().constLast();
            if (!poller.isIdle())
                return;
            while (!waiting.isEmpty())
                lookOnce(waiting.takeFirst());
        };
        const auto onLine = connect(&s.session.lTrace(), &wf::SessionLog::lineAdded, &poller, look);
        look();

        QVERIFY(s.session.sendFile());
        disconnect(onLine);
        look();

        QCOMPARE(readBytes(slow.filePath("Files.html")), newPage);
        QVERIFY(checkedWithPartComplete);
        const QString before = " -> " + QString::number(oldPage.size());
        const QString after = " -> " + QString::number(newPage.size());
        QVERIFY2(seen.first().endsWith(before), qPrintable(seen.first()));
        QVERIFY2(seen.last().endsWith(after), qPrintable(seen.last()));
        for (const QString &step : seen)
            QVERIFY2(step.endsWith(before) || step.endsWith(after), qPrintable(step));
        QCOMPARE(namesIn(slow), QStringList{"Files.html"});
        poller.logOff();
        s.session.logOff();
    }

    void misbehavingServers_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("steps");
        const QString part = ".Files.html.*.wrenfold-part";
        const QString aside = ".Files.html.wrenfold-old";
        QTest::newRow("refuses to rename over a file")
            << QStringList{"--no-rename-over"} << QString()
            << QStringList{"The server did not rename over Files.html; moving it aside first",
                           "Renamed Files.html to " + aside, "Renamed " + part + " to Files.html", "Deleted " + aside,
                           "Finished upload"};
        QTest::newRow("refuses every rename")
            << QStringList{"--refuse-rename", "*"}
            << "The server could not give a file the name Files.html in folder / (550 Renaming this file is not "
               "allowed.). [FTP error 21]"
            << QStringList{"The server did not rename over Files.html; moving it aside first", "Deleted " + part,
                           "Files.html on the server is unchanged"};
        QTest::newRow("refuses once the old page is aside")
            << QStringList{"--no-rename-over", "--refuse-rename", "*.wrenfold-part"}
            << "The server could not give a file the name Files.html in folder / (550 Renaming this file is not "
               "allowed.). [FTP error 21]"
            << QStringList{"Renamed Files.html to " + aside, "Renamed " + aside + " to Files.html", "Deleted " + part,
                           "Files.html on the server is unchanged"};
        QTest::newRow("keeps fewer bytes than were sent")
            << QStringList{"--truncate-uploads"} << "The server holds 8 Bytes of " + part + ", but 9 were sent"
            << QStringList{"Deleted " + part, "Files.html on the server is unchanged"};
        // Without MDTM or HASH, a page of the same size in place tells
        // nothing: the copy still there under its own name does.
        QTest::newRow("answers RNTO but renames nothing")
            << QStringList{"--no-mdtm", "--pretend-rename"}
            << "The server answered that it renamed " + part + " to Files.html, but " + part +
                   " is still there: it did not rename it."
            << QStringList{"The server did not rename over Files.html; moving it aside first", "Deleted " + part,
                           "Files.html on the server is unchanged"};
    }

    // Whatever the server refuses or spoils, the page on it is either the
    // new one or still the old one, of the same size, and nothing of ours is
    // left beside it. A failed send says which, once it has looked.
    void misbehavingServers()
    {
        QFETCH(QStringList, serverArguments);
        QFETCH(QString, error);
        QFETCH(QStringList, steps);
        FtpTestServer server;
        QVERIFY2(server.start(serverArguments), qPrintable(server.errorString()));
        QVERIFY(writeBytes(server.filePath("Files.html"), "old page!"));
        SessionOnServer s(server.host());
        QVERIFY(writeBytes(s.local("Files.html"), "new page!"));
        QVERIFY(s.session.logOn());

        bool sent = false;
        const QString message = withPartNamesMasked(errorOf([&] { sent = s.session.sendFile(); }));

        const QStringList lines = withPartNamesMasked(transferLines(s.session.lTrace()));
        QVERIFY2(inOrder(lines, steps), qPrintable(lines.join('\n')));
        QCOMPARE(namesIn(server), QStringList{"Files.html"});
        if (error.isEmpty()) {
            QVERIFY2(sent, qPrintable(message));
            QCOMPARE(readBytes(server.filePath("Files.html")), QByteArray("new page!"));
        } else {
            QVERIFY2(message.startsWith(error), qPrintable(message));
            QVERIFY2(message.endsWith(" Files.html on the server is unchanged"), qPrintable(message));
            QCOMPARE(readBytes(server.filePath("Files.html")), QByteArray("old page!"));
            QVERIFY(!lines.contains("Finished upload"));
        }
        s.session.logOff();
    }

    void concurrentSends_data()
    {
        QTest::addColumn<QString>("moment"); // how the line of the first send begins that starts the second
        QTest::addColumn<bool>("hash");      // the server tells a file's SHA-256
        QTest::addColumn<int>("secondSize"); // the first sends 256 KiB
        QTest::addColumn<QString>("error");  // of the first send
        const QString whileSent = "Another upload replaced Files.html on the server while this one was being sent. "
                                  "Files.html on the server is as another upload left it";
        const QString afterRename = "Another upload replaced Files.html on the server right after this one: ";
        QTest::newRow("while the copy is on its way") << "TRANSFER BEGIN." << false << 65536 << whileSent;
        QTest::newRow("once the copy is complete") << "Size on the server: " << false << 65536 << whileSent;
        QTest::newRow("right after the rename")
            << "Renamed " << false << 65536
            << afterRename + "the server holds 65536 Bytes of Files.html, not the 262144 that were sent";
        QTest::newRow("right after the rename, same size, told by SHA-256")
            << "Renamed " << true << 262144
            << afterRename + "the SHA-256 of Files.html there is not that of the copy sent";
    }

    // Two sessions send one page at the same time: the second starts at a
    // step of the first, there runs to its end, and then the first goes on.
    // Each uses a temporary name of its own. Whatever the moment, the send
    // that reports success is the one whose page is live; the other fails,
    // saying that another upload replaced the page, and leaves nothing
    // behind on the server.
    void concurrentSends()
    {
        QFETCH(QString, moment);
        QFETCH(bool, hash);
        QFETCH(int, secondSize);
        QFETCH(QString, error);
        FtpTestServer slow;
        QStringList arguments{"--read-limit", "131072"};
        if (hash)
            arguments << "--hash";
        QVERIFY2(slow.start(arguments), qPrintable(slow.errorString()));
        QVERIFY(writeBytes(slow.filePath("Files.html"), "old page"));
        const QByteArray firstPage(256 * 1024, 'a');
        const QByteArray secondPage(secondSize, 'b');
        SessionOnServer first(slow.host());
        SessionOnServer second(slow.host());
        // The second fetched the page before the first sent its own.
        second.session.setSendEvenIfChanged(true);
        for (SessionOnServer *s : {&first, &second}) {
            QVERIFY(s->session.logOn());
            s->session.getFile();
        }
        QVERIFY(writeBytes(first.local("Files.html"), firstPage));
        QVERIFY(writeBytes(second.local("Files.html"), secondPage));

        bool secondSent = false;
        QString secondError = "not started";
        QMetaObject::Connection start;
        start = connect(&first.session.lTrace(), &wf::SessionLog::lineAdded, this, [&] {
            if (!first.session.lTrace().lines().constLast().startsWith(moment))
                return;
            disconnect(start);
            secondError = errorOf([&] { secondSent = second.session.sendFile(); });
        });
        const QString firstError = errorOf([&] { first.session.sendFile(); });
        disconnect(start);

        QVERIFY2(secondSent, qPrintable(secondError));
        QCOMPARE(firstError, error);
        QCOMPARE(readBytes(slow.filePath("Files.html")), secondPage);
        QCOMPARE(namesIn(slow), QStringList{"Files.html"});
        QVERIFY(!first.session.lTrace().lines().contains("Finished upload"));
        const auto partOf = [](const SessionOnServer &s) {
            return s.session.lTrace().lines().filter(QRegularExpression("^Sending Files.html as ")).value(0);
        };
        QVERIFY(partOf(first) != partOf(second));
        QCOMPARE(second.session.lTrace().lines().contains("SHA-256 on the server: as sent"), hash);
        first.session.logOff();
        second.session.logOff();
    }

    // A send stopped between the two renames of the move aside (here the
    // server goes down right there) leaves the page missing. The next Log On
    // puts it back before anything else; the copy that was being sent stays
    // while it is young, as it might belong to a send that still runs. A
    // later Log On deletes the copies left over for longer, and nothing else.
    void interruptedSendIsPutRight()
    {
        FtpTestServer server;
        QVERIFY2(server.start({"--no-rename-over", "--stop-after-rename"}), qPrintable(server.errorString()));
        QVERIFY(writeBytes(server.filePath("Files.html"), "old page"));
        SessionOnServer s(server.host());
        QVERIFY(writeBytes(s.local("Files.html"), "new page!"));
        QVERIFY(s.session.logOn());
        QVERIFY(!errorOf([&] { s.session.sendFile(); }).isEmpty());
        QVERIFY(!QFileInfo::exists(server.filePath("Files.html")));
        const QStringList interrupted = partsIn(server);
        QCOMPARE(interrupted.size(), 1);
        QCOMPARE(readBytes(server.filePath(".Files.html.wrenfold-old")), QByteArray("old page"));

        server.stop();
        QVERIFY2(server.start({"--no-rename-over"}), qPrintable(server.errorString()));
        s.set(u"FTPHost", server.host());
        QVERIFY(s.session.logOn());

        QVERIFY(transferLines(s.session.lTrace())
                    .contains("Files.html was missing on the server after an interrupted send: put back from "
                              ".Files.html.wrenfold-old"));
        QCOMPARE(readBytes(server.filePath("Files.html")), QByteArray("old page"));
        QCOMPARE(namesIn(server), (QStringList{interrupted.first(), "Files.html"}));
        QVERIFY(s.session.lFiles().stringList().contains("Files.html"));
        s.session.getFile();
        QCOMPARE(readBytes(s.local("Files.html")), QByteArray("old page"));
        s.session.logOff();

        const auto writtenAt = [&](const QString &name, const QDateTime &time) {
            QFile file(server.filePath(name));
            QVERIFY(file.exists() || writeBytes(file.fileName(), "left"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        };
        const QString running = ".Files.html.4711-0123abcd.wrenfold-part";
        const QString otherPage = ".Other.html.4711-0123abcd.wrenfold-part";
        writtenAt(interrupted.first(), s.now.addSecs(-3600));
        writtenAt(".Files.html.wrenfold-old", s.now.addDays(-1));
        writtenAt(running, s.now.addSecs(-60));
        writtenAt(otherPage, s.now.addDays(-1));
        QVERIFY(s.session.logOn());

        const QStringList lines = transferLines(s.session.lTrace());
        QVERIFY(lines.contains("Deleted " + interrupted.first() +
                               ", left over on the server by an interrupted send (last written 2025-03-07 13:05:09)"));
        QVERIFY(lines.contains(
            "Deleted .Files.html.wrenfold-old, left over on the server by an interrupted send (last written "
            "2025-03-06 14:05:09)"));
        QCOMPARE(namesIn(server), (QStringList{running, otherPage, "Files.html"}));
        QVERIFY(!s.session.lFiles().stringList().contains(interrupted.first()));
        s.session.logOff();
    }

    void lineBreaksOffDuringTheReplace_data()
    {
        QTest::addColumn<QString>("page");        // the Setup's Filename
        QTest::addColumn<bool>("renamesOver");    // else the server has the old page moved aside first
        QTest::addColumn<QString>("breaksAfter"); // the command carried out, and which of them: "RNTO 2"
        QTest::addColumn<bool>("staysDown");      // the server ends there, instead of dropping the connection
        QTest::addColumn<QString>("pageAfter");   // the page after the next Log On: "old" or "new"
        struct Moment
        {
            const char *name;
            bool renamesOver;
            const char *command;
            const char *pageIfDown;
        };
        const Moment moments[] = {{"copy renamed over the page", true, "RNTO 1", "new"},
                                  {"page moved aside", false, "RNTO 1", "old"},
                                  {"copy renamed into place", false, "RNTO 2", "new"},
                                  {"page moved aside deleted", false, "DELE 1", "new"}};
        for (const char *page : {"Files.html", "sub/Files.html"}) {
            for (const Moment &m : moments) {
                for (const bool down : {false, true})
                    QTest::addRow("%s, %s, %s", page, m.name, down ? "server gone" : "connection dropped")
                        << QString(page) << m.renamesOver << QString(m.command) << down
                        << QString(down ? m.pageIfDown : "new");
            }
        }
    }

    // The line breaks off right after the server carried out a step of the
    // replace, before its answer. Where the server can still be reached,
    // the send looks, sees what was done and finishes it; where it cannot,
    // the send fails saying that what the server holds is not known. No
    // line calls the page unchanged or claims it sent unseen, and after the
    // next Log On (which puts a page moved aside back, in a folder below the
    // log-on folder too) the page is there and Get File fetches it.
    void lineBreaksOffDuringTheReplace()
    {
        QFETCH(QString, page);
        QFETCH(bool, renamesOver);
        QFETCH(QString, breaksAfter);
        QFETCH(bool, staysDown);
        QFETCH(QString, pageAfter);
        const QStringList refusal = renamesOver ? QStringList{} : QStringList{"--no-rename-over"};
        FtpTestServer server;
        QVERIFY2(
            server.start(refusal + QStringList{staysDown ? "--end-after" : "--drop-after"} + breaksAfter.split(' ')),
            qPrintable(server.errorString()));
        QVERIFY(QDir(server.filePath(QString())).mkpath("sub"));
        QVERIFY(writeBytes(server.filePath(page), "old page"));
        SessionOnServer s(server.host());
        s.set(u"Filename", page);
        QVERIFY(QDir(s.folder.path()).mkpath("sub"));
        QVERIFY(writeBytes(s.local(page), "new page!"));
        QVERIFY(s.session.logOn());

        bool sent = false;
        const QString message = errorOf([&] { sent = s.session.sendFile(); });

        const QStringList lines = withPartNamesMasked(transferLines(s.session.lTrace()));
        QVERIFY2(!lines.contains(page + " on the server is unchanged"), qPrintable(lines.join('\n')));
        QCOMPARE(lines.contains("Finished upload"), !staysDown);
        if (staysDown) {
            QVERIFY(!sent);
            QVERIFY2(message.contains(" What the server holds as " + page + " is not known: it cannot be looked at"),
                     qPrintable(message));
            server.stop();
            QVERIFY2(server.start(refusal), qPrintable(server.errorString()));
            s.set(u"FTPHost", server.host());
        } else {
            QVERIFY2(sent, qPrintable(message));
            if (breaksAfter.startsWith("RNTO"))
                QVERIFY2(!lines.filter(QRegularExpression("^Renamed .*: the server's answer was lost")).isEmpty(),
                         qPrintable(lines.join('\n')));
            const QDir folder(QFileInfo(server.filePath(page)).path());
            QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"Files.html"});
        }
        QVERIFY(s.session.logOn());

        const QByteArray expected = pageAfter == "new" ? "new page!" : "old page";
        QCOMPARE(readBytes(server.filePath(page)), expected);
        QVERIFY(!QFileInfo::exists(server.filePath(QString(page).replace("Files.html", ".Files.html.wrenfold-old"))) ||
                pageAfter == "new");
        s.session.getFile();
        QCOMPARE(readBytes(s.local(page)), expected);
        s.session.logOff();
    }

    void replacedOverSftp_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the root") << "";
        QTest::newRow("a folder with a blank") << "web site";
    }

    // Over SFTP the page is replaced the same way, with SFTP's own commands
    // (and, as SFTP servers do not rename onto an existing name, with the old
    // page moved aside first).
    void replacedOverSftp()
    {
        QFETCH(QString, folder);
        SftpTestServer sftp;
        if (!sftp.start()) {
            QVERIFY2(sftp.unavailable(), qPrintable(sftp.errorString()));
            QSKIP("no SSH server can run here (python3-asyncssh is missing)");
        }
        QVERIFY(QDir(sftp.filePath(QString())).mkpath(folder.isEmpty() ? "." : folder));
        const QString onServer = sftp.filePath(folder.isEmpty() ? "Files.html" : folder + "/Files.html");
        QVERIFY(writeBytes(onServer, "old page"));
        SessionOnServer s(sftp.host());
        s.set(u"FileServerDir", folder);
        s.prompts.expectTrust(wf::TrustAnswer::ThisTime);
        QVERIFY(s.session.logOn());
        s.session.getFile();
        QVERIFY(writeBytes(s.local("Files.html"), "new page!"));

        QVERIFY(s.session.sendFile());

        QCOMPARE(readBytes(onServer), QByteArray("new page!"));
        QCOMPARE(QDir(QFileInfo(onServer).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Files.html"});
        QVERIFY(inOrder(withPartNamesMasked(transferLines(s.session.lTrace())),
                        {"Sending Files.html as .Files.html.*.wrenfold-part", "Size on the server: 9 Bytes, as sent",
                         "Renamed .Files.html.*.wrenfold-part to Files.html", "Finished upload"}));
        QVERIFY(s.prompts.verifyAllUsed());
        s.session.logOff();
    }

    // Get File keeps each page it fetches; the 21st backup removes the
    // oldest, and only this Setup's backups of the page are counted or
    // removed: another Setup's and those kept before backups named their
    // Setup stay. The new one is left for the system to write out, and Send
    // File syncs it and gives it its own name before it replaces the page on
    // the server.
    void getFileKeepsTheNewestTwenty()
    {
        SessionOnServer s(m_server.host());
        QVERIFY(QDir().mkpath(s.local("Backups")));
        const QDateTime oldest = s.now.addDays(-30);
        for (int i = 0; i < wf::PageBackups::kKept; ++i)
            QVERIFY(writeBytes(s.local(backupName(i + 1, oldest.addDays(i))), "earlier"));
        const QString unnumbered = "Backups/Files.html." + oldest.toString("yyyy-MM-dd_HH-mm-ss");
        for (const QString &other :
             {QString("Backups/Files.html.bak"), QString("Backups/Other.html.2020-01-01_00-00-00"),
              backupName(1, oldest, "Blog"), unnumbered})
            QVERIFY(writeBytes(s.local(other), "not ours"));
        putOnServer("fetched");
        QVERIFY(s.session.logOn());

        s.session.getFile();

        const QString newest = s.local(backupName(21, s.now));
        QList<wf::PageBackup> kept = s.session.pageBackups();
        // The Setup's own twenty, then the one that names no Setup.
        QCOMPARE(kept.size(), wf::PageBackups::kKept + 1);
        QCOMPARE(kept.first().path, unsyncedName(newest, "fetched"));
        QCOMPARE(kept.first().fetched, s.now);
        QCOMPARE(kept.first().size, 7);
        QCOMPARE(readBytes(kept.first().path), QByteArray("fetched"));
        QCOMPARE(kept.at(wf::PageBackups::kKept - 1).fetched, oldest.addDays(1));
        QCOMPARE(kept.last().path, s.local(unnumbered));
        QCOMPARE(kept.last().sequence, 0);
        QVERIFY(!QFileInfo::exists(s.local(backupName(1, oldest))));
        // The kept copies, the four files that are none of the Setup's, and
        // the records of the fetch and of the local page.
        QCOMPARE(QDir(s.local("Backups")).entryList(QDir::Files).size(), wf::PageBackups::kKept + 6);
        QVERIFY(QFileInfo::exists(s.local("Backups/Files.html.WFDefault.fetched")));
        QVERIFY(transferLines(s.session.lTrace()).contains("Backup kept as " + backupName(21, s.now)));

        QVERIFY(s.writePage(pageWithList("sent")));
        QVERIFY(s.session.sendFile());
        kept = s.session.pageBackups();
        QCOMPARE(kept.size(), wf::PageBackups::kKept + 1);
        QCOMPARE(kept.first().path, newest);
        QVERIFY(!kept.first().unsynced);
        QCOMPARE(readBytes(newest), QByteArray("fetched"));
        QCOMPARE(QDir(s.local("Backups")).entryList(QDir::Files).size(), wf::PageBackups::kKept + 6);
        s.session.logOff();
    }

    // Backups are ordered by their number, not by the clock: a Get File
    // under a clock set back (another time zone, summer time ending, a
    // clock put right) keeps its backup as the newest, and the line that
    // names it names a file that is there.
    void backupsAcrossAClockSetBack()
    {
        SessionOnServer s(m_server.host());
        QVERIFY(s.session.logOn());
        for (int i = 0; i < wf::PageBackups::kKept; ++i) {
            putOnServer("page " + QByteArray::number(i));
            s.session.getFile();
            s.now = s.now.addSecs(60);
        }
        s.now = s.now.addSecs(-3 * 3600);
        putOnServer("fetched with the clock set back");

        s.session.getFile();

        const QList<wf::PageBackup> kept = s.session.pageBackups();
        QCOMPARE(kept.size(), wf::PageBackups::kKept);
        QCOMPARE(kept.first().sequence, wf::PageBackups::kKept + 1);
        QCOMPARE(readBytes(kept.first().path), QByteArray("fetched with the clock set back"));
        QCOMPARE(readBytes(kept.last().path), QByteArray("page 1"));
        const QString line = transferLines(s.session.lTrace()).filter("Backup kept as ").last();
        QVERIFY2(QFileInfo::exists(s.local(line.mid(15))) || QFileInfo::exists(kept.first().path), qPrintable(line));
        QCOMPARE(line, "Backup kept as " + backupName(wf::PageBackups::kKept + 1, s.now));
        s.session.logOff();
    }

    // The newest backup, left unsynced by its Get File, is synced and named
    // before a restore replaces the page on the server, and copied from
    // where it then stands.
    void restoreOfAnUnsyncedBackup()
    {
        if (QSysInfo::bootUniqueId().isEmpty())
            QSKIP("the system tells no boot id: Get File syncs and names its backups at once");
        SessionOnServer s(m_server.host());
        putOnServer(pageWithList("fetched"));
        QVERIFY(s.session.logOn());
        s.session.getFile();
        QVERIFY(s.session.pageBackups().first().unsynced);
        QVERIFY(s.writePage(pageWithList("changed")));
        QVERIFY(s.session.restoreBackup(1));
        QCOMPARE(readBytes(m_server.filePath("Files.html")), pageWithList("fetched"));
        QCOMPARE(readBytes(s.local("Files.html")), pageWithList("fetched"));
        QCOMPARE(
            QDir(s.local("Backups")).entryList(QDir::Files),
            (QStringList{QFileInfo(s.backup(1)).fileName(), "Files.html.WFDefault.fetched", "Files.html.written"}));
        s.session.logOff();
    }

    void unsyncedBackupFromAnEarlierRunOfTheSystem_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("sent");
        QTest::newRow("whole") << true << -1 << true;
        QTest::newRow("cut short, sent anyway") << false << int(Answer::Yes) << true;
        QTest::newRow("cut short, not sent") << false << int(Answer::No) << false;
    }

    // A backup left unsynced by a system that has stopped since may have
    // lost what was not yet on disk: it is read again before Send File or
    // Restore rely on it. A whole one is kept; of one that is not, the rest
    // is deleted, a restore of it is refused and Send File asks first.
    void unsyncedBackupFromAnEarlierRunOfTheSystem()
    {
        if (QSysInfo::bootUniqueId().isEmpty())
            QSKIP("the system tells no boot id: Get File syncs and names its backups at once");
        QFETCH(bool, whole);
        QFETCH(int, answer);
        QFETCH(bool, sent);
        SessionOnServer s(m_server.host());
        putOnServer(pageWithList("fetched"));
        QVERIFY(s.session.logOn());
        s.session.getFile();
        const QString newest = s.backup(1);
        const QString unsynced = unsyncedName(newest, pageWithList("fetched"));
        const QString earlier =
            QString(unsynced).replace(QSysInfo::bootUniqueId(), "0123abcd-0000-4000-8000-000000000000");
        QVERIFY(QFile::rename(unsynced, earlier));
        if (!whole)
            QVERIFY(QFile::resize(earlier, 10));
        QVERIFY(s.writePage(pageWithList("sent")));
        s.session.setSendEvenIfChanged(false);
        if (!whole) {
            QCOMPARE(errorOf([&] { s.session.restoreBackup(1); }),
                     "The backup fetched on 2025-03-07 14:05:09 was lost: the system stopped before it was written "
                     "out whole");
            const QString lost = "The backup of Files.html fetched on 2025-03-07 14:05:09 was lost: the system "
                                 "stopped before it was written out whole, and what was left of it is deleted";
            s.prompts.expectMessage(MessageIcon::Warning, lost + ". Send anyway?", Answer(answer));
        }

        QCOMPARE(s.session.sendFile(), sent);

        QCOMPARE(readBytes(m_server.filePath("Files.html")), pageWithList(sent ? "sent" : "fetched"));
        QVERIFY(!QFileInfo::exists(earlier));
        QCOMPARE(QFileInfo::exists(newest), whole);
        if (whole)
            QCOMPARE(readBytes(newest), pageWithList("fetched"));
        QCOMPARE(s.session.pageBackups().size(), whole ? 1 : 0);
        QVERIFY(s.prompts.verifyAllUsed());
        s.session.logOff();
    }

    void backupThatCannotBeNamed_data()
    {
        QTest::addColumn<QStringList>("serverArguments");
        QTest::addColumn<int>("answer");
        QTest::newRow("sent anyway") << QStringList() << int(Answer::Yes);
        QTest::newRow("not sent") << QStringList() << int(Answer::No);
        // The upload fails before the question: the send fails with the
        // server's fault, and what the settling found is reported all the
        // same.
        QTest::newRow("upload fails first") << QStringList{"--truncate-uploads"} << -1;
    }

    // Send File settles the backup Get File left unsynced while the page is
    // sent; the rename that replaces the page on the server waits for it.
    // A backup that cannot be given its name (a folder stands there) is
    // asked about before that rename: No leaves the page on the server as it
    // was, with no copy of the sending left beside it.
    void backupThatCannotBeNamed()
    {
        if (QSysInfo::bootUniqueId().isEmpty())
            QSKIP("the system tells no boot id: Get File syncs and names its backups at once");
        QFETCH(QStringList, serverArguments);
        QFETCH(int, answer);
        FtpTestServer server;
        QVERIFY2(server.start(serverArguments), qPrintable(server.errorString()));
        const bool asked = answer >= 0;
        const bool sent = answer == int(Answer::Yes);
        SessionOnServer s(server.host());
        QVERIFY(writeBytes(server.filePath("Files.html"), pageWithList("fetched")));
        QVERIFY(s.session.logOn());
        s.session.getFile();
        const QString newest = s.backup(1);
        const QString unsynced = unsyncedName(newest, pageWithList("fetched"));
        QVERIFY(QFileInfo::exists(unsynced));
        QVERIFY(QDir().mkdir(newest));
        QVERIFY(s.writePage(pageWithList("sent")));
        s.session.setSendEvenIfChanged(false);
        if (asked)
            s.prompts.expectAnyMessage(MessageIcon::Warning, Answer(answer));

        bool result = false;
        const QString error = errorOf([&] { result = s.session.sendFile(); });

        QCOMPARE(result, sent);
        QCOMPARE(error.isEmpty(), asked);
        if (!asked)
            QVERIFY2(error.endsWith(" Files.html on the server is unchanged"), qPrintable(error));
        QVERIFY(s.prompts.verifyAllUsed());
        QCOMPARE(readBytes(server.filePath("Files.html")), pageWithList(sent ? "sent" : "fetched"));
        QCOMPARE(namesIn(server), QStringList{"Files.html"});
        QVERIFY(QFileInfo::exists(unsynced));
        const QStringList lines = transferLines(s.session.lTrace());
        const qsizetype warning =
            lines.indexOf(QRegularExpression("^Warning: Cannot write " + QRegularExpression::escape(newest) + ": .*"));
        QVERIFY2(warning >= 0, qPrintable(lines.join('\n')));
        // Asked after the page was sent, before the rename.
        const qsizetype sending = lines.indexOf(QRegularExpression("^Sending Files.html as .*"));
        QVERIFY(sending >= 0 && sending < warning);
        const qsizetype renamed = lines.indexOf(QRegularExpression("^Renamed .* to Files.html$"));
        if (sent) {
            QVERIFY(renamed > warning);
        } else {
            QCOMPARE(renamed, -1);
            QVERIFY(lines.contains("Files.html on the server is unchanged"));
        }
        if (asked && !sent)
            QVERIFY(lines.contains("Not sent: the page on the server stays as it is"));
        QVERIFY(QDir().rmdir(newest));
        s.session.logOff();
    }

    void restoreSendsTheChosenBackup()
    {
        SessionOnServer s(m_server.host());
        s.prompts.expectMessage(
            MessageIcon::Information,
            "There is no backup of Files.html yet: Get File keeps one each time it fetches the page.");
        QVERIFY(!s.session.restorePage());
        QVERIFY(s.session.logOn());
        for (int i = 1; i <= 3; ++i) {
            putOnServer("page " + QByteArray::number(i));
            s.session.getFile();
            s.now = s.now.addSecs(60);
        }
        const QString question =
            "Replace the local page Files.html with the copy fetched on 2025-03-07 14:06:09 and send it to the server?";

        s.prompts.expectChoice(-1);
        s.prompts.expectChoice(1);
        s.prompts.expectMessage(MessageIcon::Question, question, Answer::No);
        QVERIFY(!s.session.restorePage());
        QVERIFY(!s.session.restorePage());
        QCOMPARE(readBytes(m_server.filePath("Files.html")), QByteArray("page 3"));
        QCOMPARE(readBytes(s.local("Files.html")), QByteArray("page 3"));

        s.prompts.expectChoice(1);
        s.prompts.expectMessage(MessageIcon::Question, question, Answer::Yes);
        QVERIFY(s.session.restorePage());
        QCOMPARE(readBytes(m_server.filePath("Files.html")), QByteArray("page 2"));
        QCOMPARE(readBytes(s.local("Files.html")), QByteArray("page 2"));
        const wf::RowChoice &shown = s.prompts.shown().at(1).choice;
        QCOMPARE(shown.columns, (QStringList{"Fetched", "Size"}));
        QCOMPARE(shown.rows, (QList<QStringList>{{"2025-03-07 14:07:09", "6 Bytes"},
                                                 {"2025-03-07 14:06:09", "6 Bytes"},
                                                 {"2025-03-07 14:05:09", "6 Bytes"}}));
        QVERIFY(inOrder(withPartNamesMasked(transferLines(s.session.lTrace())),
                        {"Local page Files.html restored from the copy fetched on 2025-03-07 14:06:09",
                         "Renamed .Files.html.*.wrenfold-part to Files.html", "Finished restore"}));

        // By number, without questions; the oldest is 3.
        QVERIFY(s.session.restoreBackup(3));
        QCOMPARE(readBytes(m_server.filePath("Files.html")), QByteArray("page 1"));
        QCOMPARE(errorOf([&] { s.session.restoreBackup(4); }),
                 "There is no backup 4 of Files.html: there are 3, numbered from 1 (the newest)");

        // Someone else's page is not overwritten unasked, and the question
        // comes before the local page is touched.
        putOnServer("their page");
        s.session.setSendEvenIfChanged(false);
        s.prompts.expectMessage(MessageIcon::Warning,
                                "The page on the server has changed since it was fetched. Send anyway?", Answer::No);
        QVERIFY(!s.session.restoreBackup(2));
        QCOMPARE(readBytes(m_server.filePath("Files.html")), QByteArray("their page"));
        QCOMPARE(readBytes(s.local("Files.html")), QByteArray("page 1"));

        // Not logged on: the local page is left alone.
        s.session.logOff();
        QCOMPARE(errorOf([&] { s.session.restoreBackup(1); }), "Not logged on: Log On before restoring a page");
        // ... and from the menu before any question: no list, no Yes/No.
        QCOMPARE(errorOf([&] { s.session.restorePage(); }), "Not logged on: Log On before restoring a page");
        // Send File too, before it asks whether to send a page it never fetched.
        s.session.setSendEvenIfChanged(false);
        QCOMPARE(errorOf([&] { s.session.sendFile(); }), "Not logged on: Log On before sending the page");
        QCOMPARE(readBytes(s.local("Files.html")), QByteArray("page 1"));
        QVERIFY(s.prompts.verifyAllUsed());
    }

    void changedOnServer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("answer"); // -1: no question
        QTest::addColumn<bool>("sent");
        QTest::newRow("unchanged") << "none" << false << -1 << true;
        QTest::newRow("changed, sent anyway") << "size" << false << int(Answer::Yes) << true;
        QTest::newRow("changed, kept") << "size" << false << int(Answer::No) << false;
        QTest::newRow("same size, later time, kept") << "time" << false << int(Answer::No) << false;
        QTest::newRow("changed, forced") << "size" << true << -1 << true;
    }

    // Someone else's change since Get File is not overwritten unasked.
    void changedOnServer()
    {
        QFETCH(QString, change);
        QFETCH(bool, force);
        QFETCH(int, answer);
        QFETCH(bool, sent);
        putOnServer("as fetched");
        SessionOnServer s(m_server.host());
        s.session.setSendEvenIfChanged(force);
        QVERIFY(s.session.logOn());
        s.session.getFile();
        const QString onServer = m_server.filePath("Files.html");
        if (change == "size")
            putOnServer("their own change");
        if (change == "time") {
            QFile file(onServer);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        }
        const QByteArray theirs = readBytes(onServer);
        const QByteArray ours = "<!-- LINKSTART -->\n<!-- LINKEND -->\nour new page";
        QVERIFY(s.writePage(ours));
        if (answer >= 0)
            s.prompts.expectMessage(MessageIcon::Warning,
                                    "The page on the server has changed since it was fetched. Send anyway?",
                                    Answer(answer));

        QCOMPARE(s.session.sendFile(), sent);

        QCOMPARE(readBytes(onServer), sent ? ours : theirs);
        const QStringList lines = transferLines(s.session.lTrace());
        QCOMPARE(lines.contains("The page on the server has changed since it was fetched"), change != "none");
        QCOMPARE(lines.contains("Not sent: the page on the server stays as it is"), !sent);
        QCOMPARE(lines.contains("Finished upload"), sent);
        QVERIFY(s.prompts.verifyAllUsed());
        s.session.logOff();
    }

    // The one question before the live page is replaced, over the events of
    // two Setups with one Filename ("A" is WFDefault, "B" is Blog) and a
    // colleague's edits on the server, against servers that tell a hash,
    // size and time, only one of them, or neither. The last step is the one
    // looked at: it asks `question` (answered No, and then nothing is
    // replaced) or goes ahead without a question, and the comparison line
    // tells how the server's page was compared.
    void mayThisSetupReplaceThePage_data()
    {
        QTest::addColumn<QStringList>("server"); // flags of the test server
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("question");   // its beginning; empty: none
        QTest::addColumn<QString>("comparison"); // the beginning of the last "Compared by" line; empty: none
        const QStringList both;
        const QStringList sizeOnly{"--no-mdtm"};
        const QStringList timeOnly{"--no-size"};
        const QStringList hash{"--hash"};
        const QStringList neither{"--no-mdtm", "--no-size"};
        const QString changed = "The page on the server has changed since it was fetched. Send anyway?";
        const QString byHash = "Compared by SHA-256, as the server tells it";
        const QString fetchedAgain = "Compared by SHA-256 of the page fetched again";
        const QStringList own{"A:get", "A:change", "A:send"};
        QTest::newRow("own page, size and time") << both << own << ""
                                                 << "Compared by size and time";
        QTest::newRow("own page, size only") << sizeOnly << own << "" << fetchedAgain;
        QTest::newRow("own page, hash") << hash << own << "" << byHash;
        // A server that tells no size is not sent to (the copy cannot be
        // checked before it replaces the page): it only shows its questions.
        const QStringList sameSize{"A:get", "edit:same size", "A:change", "A:send"};
        QTest::newRow("colleague, same size, size and time") << both << sameSize << changed << "Compared by time";
        QTest::newRow("colleague, same size, size only") << sizeOnly << sameSize << changed << fetchedAgain;
        QTest::newRow("colleague, same size, time only") << timeOnly << sameSize << changed << "Compared by time";
        QTest::newRow("colleague, same size, hash") << hash << sameSize << changed << byHash;
        QTest::newRow("colleague, same size, neither") << neither << sameSize << changed << fetchedAgain;
        const QStringList otherSize{"A:get", "edit:other size", "A:change", "A:send"};
        QTest::newRow("colleague, other size, size and time") << both << otherSize << changed << "Compared by size";
        QTest::newRow("colleague, other size, hash") << hash << otherSize << changed << byHash;
        QTest::newRow("colleague, other size, neither") << neither << otherSize << changed << fetchedAgain;
        const QStringList timeKept{"A:get", "edit:time kept", "A:change", "A:send"};
        QTest::newRow("colleague, time kept, hash") << hash << timeKept << changed << byHash;
        QTest::newRow("colleague, time kept, size only") << sizeOnly << timeKept << changed << fetchedAgain;
        // Without a hash, a server's size and time are all there is to go by.
        QTest::newRow("colleague, time kept, size and time") << both << timeKept << ""
                                                             << "Compared by size and time";
        const QString byBlog = "Files.html was last written by Setup Blog, not by WFDefault. ";
        QTest::newRow("get A, get B, send A")
            << both << QStringList{"A:get", "B:get", "A:send"} << byBlog + "Send it anyway?"
            << "Compared by size and time";
        QTest::newRow("get A, get B, change A")
            << both << QStringList{"A:get", "B:get", "A:change"} << byBlog + "Change it anyway?"
            << "";
        QTest::newRow("change A, publish B, send A")
            << both << QStringList{"A:get", "A:change", "B:publish", "A:send"} << byBlog + "Send it anyway?"
            << "Compared by";
        QTest::newRow("get A, get B, restore A")
            << hash << QStringList{"A:get", "B:get", "A:restore"} << byBlog + "Replace it anyway?"
            << "";
        QTest::newRow("restore A") << hash << QStringList{"A:get", "A:restore"} << "" << byHash;
        QTest::newRow("page edited by another program")
            << both << QStringList{"A:get", "A:change", "local:edit", "A:send"}
            << "Files.html was changed by another program since Setup WFDefault last wrote it. Send it anyway?"
            << "Compared by size and time";
        QTest::newRow("record unreadable")
            << hash << QStringList{"A:get", "A:change", "record:unreadable", "A:send"}
            << "The record of what Setup WFDefault fetched of Files.html cannot be read ("
            << "";
        QTest::newRow("never fetched") << both << QStringList{"local:edit", "A:change", "A:send"}
                                       << "The page Files.html was never fetched here with Get File"
                                       << "";
    }

    void mayThisSetupReplaceThePage()
    {
        QFETCH(QStringList, server);
        QFETCH(QStringList, steps);
        QFETCH(QString, question);
        QFETCH(QString, comparison);
        FtpTestServer ftp;
        QVERIFY2(ftp.start(server), qPrintable(ftp.errorString()));
        const QString live = ftp.filePath("Files.html");
        QVERIFY(writeBytes(live, pageWithList("the first page")));
        SessionOnServer a(ftp.host());
        a.session.setSendEvenIfChanged(false);
        // The second Setup: the same server and Filename, in the same folder.
        ScriptedPrompts promptsOfB;
        QVERIFY(wf::SaveSetupFile(a.local("Blog.wfs"), a.session.tSettings(), promptsOfB));
        wf::Session b(a.folder.path(), promptsOfB);
        b.startUpWith("Blog");
        b.setClock([&] { return a.now; });
        QVERIFY(a.session.logOn());
        QVERIFY(b.logOn());

        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            const bool last = i + 1 == steps.size();
            a.now = a.now.addSecs(60);
            const QByteArray liveBefore = readBytes(live);
            const QByteArray localBefore = readBytes(a.local("Files.html"));
            const qsizetype linesBefore = a.session.lTrace().lines().size();
            if (last && !question.isEmpty())
                a.prompts.expectAnyMessage(MessageIcon::Warning, Answer::No);
            bool done = true;
            try {
                if (step == "A:get") {
                    a.session.getFile();
                } else if (step == "B:get") {
                    b.getFile();
                } else if (step == "A:change") {
                    done = a.session.changeFile().has_value();
                } else if (step == "B:publish") {
                    QVERIFY(b.publish());
                } else if (step == "A:send") {
                    done = a.session.sendFile();
                } else if (step == "A:restore") {
                    done = a.session.restoreBackup(1);
                } else if (step.startsWith("edit:")) {
                    // A colleague's page: of another size, or of the same size
                    // written later, or with the time of the page it replaced.
                    const QDateTime was = QFileInfo(live).lastModified();
                    QVERIFY(writeBytes(live, step == "edit:other size" ? pageWithList("the colleague's longer list")
                                                                       : pageWithList("their own page")));
                    QFile file(live);
                    QVERIFY(file.open(QIODevice::ReadWrite));
                    QVERIFY(file.setFileTime(step == "edit:time kept" ? was : was.addSecs(3600),
                                             QFileDevice::FileModificationTime));
                } else if (step == "local:edit") {
                    QVERIFY(writeBytes(a.local("Files.html"), pageWithList("edited by hand")));
                } else if (step == "record:unreadable") {
                    QVERIFY(
                        writeBytes(a.local("Backups/Files.html.WFDefault.fetched"), "size=12\nsha256=not a hash\n"));
                } else {
                    QFAIL(qPrintable("unknown step " + step));
                }
            } catch (const wf::Error &e) {
                QFAIL(qPrintable(step + ": " + e.message()));
            }
            if (!last)
                continue;
            QVERIFY(a.prompts.verifyAllUsed());
            const QStringList added = a.session.lTrace().lines().mid(linesBefore);
            const QStringList compared = added.filter(QRegularExpression("^Compared by "));
            if (comparison.isEmpty()) {
                QVERIFY2(compared.isEmpty(), qPrintable(compared.join('\n')));
            } else {
                QVERIFY2(!compared.isEmpty() && compared.last().startsWith(comparison), qPrintable(added.join('\n')));
            }
            if (question.isEmpty()) {
                QVERIFY2(done, qPrintable(added.join('\n')));
                if (step != "A:change")
                    QCOMPARE(readBytes(live), readBytes(a.local("Files.html")));
            } else {
                const QString asked = a.prompts.shownTexts().last();
                QVERIFY2(asked.startsWith(question), qPrintable(asked));
                QVERIFY(!done);
                QCOMPARE(readBytes(live), liveBefore);
                QCOMPARE(readBytes(a.local("Files.html")), localBefore);
                QVERIFY(!added.contains("Finished upload"));
            }
        }
        // A Setup lists, and restores, only the backups it fetched itself.
        for (const wf::PageBackup &backup : a.session.pageBackups())
            QVERIFY2(QFileInfo(backup.path).fileName().startsWith("Files.html.WFDefault."), qPrintable(backup.path));
        a.session.logOff();
        b.logOff();
    }

    void verifyAfterSending_data()
    {
        QTest::addColumn<QString>("served");  // "sent", "stale" or "nothing"
        QTest::addColumn<QString>("url");     // "page", "missing" or empty
        QTest::addColumn<QString>("outcome"); // the status line, "%1" for the address
        QTest::newRow("carries the new list") << "sent"
                                              << "page"
                                              << "Verified: the page at %1 carries the new list";
        QTest::newRow("a stale copy")
            << "stale"
            << "page"
            << "Warning: The page at %1 does not carry the new list: line 2 of the list is \"<li>Old</li>\" where "
               "\"<li>New</li>\" was sent";
        QTest::newRow("not found") << "sent"
                                   << "missing"
                                   << "Warning: Not verified: Cannot fetch %1: HTTP response code said error";
        QTest::newRow("no URL") << "sent"
                                << ""
                                << "Warning: Not verified: the Setup has no URL";
        // Far larger than four times the page and a megabyte: not read to its end.
        QTest::newRow("an answer that runs on") << "huge"
                                                << "page"
                                                << "Warning: Not verified: The answer from %1 grew beyond ";
    }

    // After sending, the page is fetched where visitors fetch it, and its
    // list compared with the one sent.
    void verifyAfterSending()
    {
        QFETCH(QString, served);
        QFETCH(QString, url);
        QFETCH(QString, outcome);
        const QByteArray sentPage = pageWithList("<li>Same</li>\r\n<li>New</li>");
        QTemporaryDir staleSite;
        QVERIFY(writeBytes(staleSite.filePath("Files.html"), served == "huge"
                                                                 ? QByteArray(8 << 20, 'x')
                                                                 : pageWithList("<li>Same</li>\r\n<li>Old</li>")));
        HttpTestServer web;
        QVERIFY2(web.start(served == "sent" ? m_server.filePath(QString()) : staleSite.path()),
                 qPrintable(web.errorString()));
        putOnServer(pageWithList("<li>Before</li>"));
        SessionOnServer s(m_server.host());
        const QString address = url.isEmpty() ? QString() : web.url(url == "page" ? "Files.html" : "missing.html");
        s.set(u"URL", address);
        s.session.setVerifyAfterSending(true);
        QVERIFY(writeBytes(s.local("Files.html"), sentPage));
        QVERIFY(s.session.logOn());
        const bool verified = outcome.startsWith("Verified");
        if (!verified)
            s.prompts.expectAnyMessage(MessageIcon::Warning);

        QCOMPARE(s.session.sendFile(), verified);

        QCOMPARE(readBytes(m_server.filePath("Files.html")), sentPage);
        const QString last = transferLines(s.session.lTrace()).last();
        QVERIFY2(last.startsWith(QString(outcome).replace("%1", address)), qPrintable(last));
        if (!verified)
            QCOMPARE("Warning: " + s.prompts.shown().last().text, last);
        QVERIFY(s.prompts.verifyAllUsed());
        s.session.logOff();
    }
};

QTEST_GUILESS_MAIN(TestSafePublish)
#include "tst_safepublish.moc"
