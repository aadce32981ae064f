/*
 * Checks wf::neverReachedItsServer against a fresh temporary folder for each row. A row may leave
 * a fetch record made through PageRecord, a trust file saved by saveTrustFile, or a truncated
 * trust file, and it states whether the Setup named Site should count as never having reached its
 * server. traces_data lists the cases, and traces builds the folder from them and then compares.
 */
#include "app/FirstStart.h"
#include "model/TrustFile.h"
#include "net/FtpClient.h"
#include "page/PageRecord.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Whether a Setup has ever reached its server here, from what it left in the
// folder: the record of a fetch, or a trusted identity for its host and port.
class TestFirstStart : public QObject
{
    Q_OBJECT

public:
    // Records a fetch of `page` by the Setup `setup`, as Get File does.
    static void fetch(const QString &folder, const QString &setup, const QString &page)
    {
        // The page file gets its six bytes before the fetch is recorded, so the record describes a
        // file that exists in the folder.
        QFile file(folder + page);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("<html>") == 6);
        file.close();
        wf::PageRecord(folder, setup, page).fetched(wf::RemoteFileInfo{true, 6, {}}, QByteArray(64, 'a'));
    }

private slots:
    void traces_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("fetchedBy"); // the Setup whose fetch is recorded; empty: none
        QTest::addColumn<QString>("trusted");   // "host:port" trusted always; "unreadable"; empty: no trust file
        QTest::addColumn<bool>("never");
        QTest::newRow("nothing left") << "index.html"
                                      << "ftp.example.com" << QString() << QString() << true;
        QTest::newRow("fetched") << "index.html"
                                 << "ftp.example.com"
                                 << "Site" << QString() << false;
        QTest::newRow("fetched by another Setup") << "index.html"
                                                  << "ftp.example.com"
                                                  << "Other" << QString() << true;
        // The row expects the scheme and letter case to be ignored when matching the trusted host,
        // and port 22 to apply to sftp when no port is given.
        QTest::newRow("trusted, SFTP") << "index.html"
                                       << "sftp://Files.Example.com" << QString() << "files.example.com:22" << false;
        // The host names port 2121, which differs from the trusted 21, so this trust should not
        // count.
        QTest::newRow("trusted on another port")
            << "index.html"
            << "ftps://ftp.example.com:2121" << QString() << "ftp.example.com:21" << true;
        // A trust file that cannot be parsed is expected to count as possibly reached, not as
        // never reached.
        QTest::newRow("trust file unreadable") << "index.html"
                                               << "ftp.example.com" << QString() << "unreadable" << false;
        QTest::newRow("no page name, no host") << ""
                                               << "" << QString() << QString() << true;
    }

    void traces()
    {
        QFETCH(QString, page);
        QFETCH(QString, host);
        QFETCH(QString, fetchedBy);
        QFETCH(QString, trusted);
        QFETCH(bool, never);
        QTemporaryDir dir;
        // The trailing slash is needed because fetch joins the folder and page name directly.
        const QString folder = dir.path() + '/';
        const QString trustFile = folder + "Wrenfold.trust";
        QVERIFY(QDir(folder).mkpath("Backups"));
        if (!fetchedBy.isEmpty())
            fetch(folder, fetchedBy, page);
        if (trusted == "unreadable") {
            QFile file(trustFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<TrustedPeers><Peer>");
        } else if (!trusted.isEmpty()) {
            // For "files.example.com:22", the host becomes files.example.com and the port becomes
            // 22.
            wf::saveTrustFile(trustFile, {{"SSH", trusted.section(':', 0, 0), trusted.section(':', 1).toInt(), "AA"}});
        }
        // The Setup is always Site, so a record left by Other does not count.
        QCOMPARE(wf::neverReachedItsServer({folder, "Site", page, host, trustFile}), never);
    }
};

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_firststart.moc"
