/*
 * Tests the check of an upload's files against an FTP server at three levels. It covers reading an
 * item's Size text and comparing it with a byte count, then the state and reason one item gets
 * against one file on three test servers. Last comes the whole step run through a CommandContext,
 * with its status lines and summary. initTestCase starts the three servers once, in the order of
 * the Offer values, so server(offer) and account(offer) find a server by that value. Each row of
 * states writes into a server's folder under a file name of its own, so the rows sharing a server
 * never see one another's files.
 */
#include "command/CommandContext.h"
#include "command/FileHasher.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/ItemSize.h"
#include "model/SetupDefaults.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "upload/ServerFiles.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QStringListModel>
#include <QTest>

#include <memory>

using wf::ServerFileState;

// Needed so that ServerFileState can be a column type for QTest::addColumn and QFETCH in
// states_data and states.
Q_DECLARE_METATYPE(wf::ServerFileState)

namespace {

// QByteArray::toHex gives lower-case hex, the form the rows and the expected reasons use; the
// "capitals" row passes the upper-case form to show the check ignores case.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the servers of the tests offer.
enum Offer { kHash, kNoHash, kNoSize };

// What the Check needs of the Session's state, kept still.
class StillHost : public wf::CommandHost
{
public:
    // Fixed answers: a Setup name, no items file, a fixed clock, and false for every question and
    // every save. The check's status lines therefore depend on neither a live Session nor the
    // time.
    QString currentSetupName() const override { return QStringLiteral("WFDefault"); }
    QString itemsFilePath(const QString &) const override { return QString(); }
    QDateTime now() const override { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)); }
    bool saveItemsFile(bool *) override { return false; }
    void itemsFileTaken() override {}
    void noteItemsMatchFile() override {}
    void noteFailedWrite() override {}
    bool plainFtpAsked() const override { return false; }
    void notePlainFtpAsked() override {}
    bool sendEvenIfChanged() const override { return false; }
    bool verifyAfterSending() const override { return false; }
};

} // namespace

class TestServerFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeText_data();
    void sizeText();
    void states_data();
    void states();
    void checkFilesOnServer();

private:
    // Indexes m_servers by an Offer value, which holds only because initTestCase pushes the
    // servers in kHash, kNoHash, kNoSize order; std::vector::at throws if no server was started at
    // that index.
    FtpTestServer &server(int offer) { return *m_servers.at(offer); }
    wf::FtpLogOn account(int offer) const
    {
        return {m_servers.at(offer)->host(), FtpTestServer::kUser, FtpTestServer::kPassword, true};
    }

    // Members are built in declaration order, so m_curl exists before any server or client is made
    // and is destroyed after them all.
    wf::CurlGlobal m_curl;
    // One server per Offer, at the index of that value.
    std::vector<std::unique_ptr<FtpTestServer>> m_servers;
};

void TestServerFiles::initTestCase()
{
    // "--hash" for kHash, nothing for kNoHash, and "--no-size" with "--no-mdtm" for kNoSize. The
    // order must match the Offer values. QVERIFY2 returns on the first failure, leaving the later
    // servers unstarted.
    for (const QStringList &arguments : {QStringList{"--hash"}, QStringList{}, QStringList{"--no-size", "--no-mdtm"}}) {
        m_servers.push_back(std::make_unique<FtpTestServer>());
        QVERIFY2(m_servers.back()->start(arguments), qPrintable(m_servers.back()->errorString()));
    }
}

// An item's Size against a size in bytes: a count must be equal, a size in
// units must be what the bytes round to (in units of 1024 or of 1000).
void TestServerFiles::sizeText_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("matches");
    QTest::newRow("bytes") << "1234" << qint64(1234) << true << true;
    QTest::newRow("bytes, one off") << "1234" << qint64(1235) << true << false;
    QTest::newRow("bytes, grouped") << "1,234,567" << qint64(1234567) << true << true;
    QTest::newRow("bytes with a word") << "300 bytes" << qint64(300) << true << true;
    // 122400 / 1024 = 119.53, which rounds to 120, so it matches; in the next row 123400 / 1024 =
    // 120.51 and 123400 / 1000 = 123.4, so neither unit gives 120.
    QTest::newRow("KB, rounded") << "120 KB" << qint64(122'400) << true << true;
    QTest::newRow("KB, too far") << "120 KB" << qint64(123'400) << true << false;
    // 1.4 × 1048576 = 1468006.4. The next row's 1580000 reads as 1.51 MiB or 1.58 MB, which round
    // to 1.5 or 1.6 and never to 1.4.
    QTest::newRow("MB with a decimal") << "1.4 MB" << qint64(1'468'006) << true << true;
    QTest::newRow("MB, the next tenth") << "1.4 MB" << qint64(1'580'000) << true << false;
    // 1500000 / 1048576 = 1.43, which fails, but 1500000 / 1000000 = 1.5 matches, so both unit
    // sizes are tried.
    QTest::newRow("MB of 1000") << "1.5 MB" << qint64(1'500'000) << true << true;
    QTest::newRow("two decimals") << "1.40 MB" << qint64(1'468'006) << true << true;
    // With two decimals the match is at hundredths: 1480000 reads as 1.41 MiB or 1.48 MB, neither
    // 1.40.
    QTest::newRow("two decimals, too far") << "1.40 MB" << qint64(1'480'000) << true << false;
    // A comma before one digit reads as a decimal comma: 2.5 × 1073741824 = 2684354560.
    QTest::newRow("decimal comma, no gap") << "2,5GB" << qint64(2'684'354'560) << true << true;
    QTest::newRow("KiB") << "3 KiB" << qint64(3072) << true << true;
    QTest::newRow("lower case") << "3 kb" << qint64(3072) << true << true;
    // Unreadable texts give no ItemSize, so for these rows the "matches" column is never compared.
    QTest::newRow("a word") << "about 2 MB" << qint64(2'000'000) << false << false;
    QTest::newRow("empty") << "" << qint64(0) << false << false;
    QTest::newRow("a fraction of bytes") << "12.5" << qint64(12) << false << false;
    QTest::newRow("another unit") << "3 pages" << qint64(3) << false << false;
    QTest::newRow("two decimal points") << "1.4.5 MB" << qint64(1'468'006) << false << false;
    // A grouping comma and a decimal point together: 1024.5 × 1024 = 1049088.
    QTest::newRow("grouped, with a decimal") << "1,024.5 KB" << qint64(1'049'088) << true << true;
}

void TestServerFiles::sizeText()
{
    QFETCH(QString, size);
    QFETCH(qint64, bytes);
    QFETCH(bool, readable);
    QFETCH(bool, matches);
    // The row's byte count is asked of the parsed size only when the text was readable.
    const std::optional<wf::ItemSize> parsed = wf::ItemSize::parse(size);
    QCOMPARE(parsed.has_value(), readable);
    if (parsed)
        QCOMPARE(parsed->matches(bytes), matches);
}

// One item with its file on the server (or none there), and what the check
// finds.
void TestServerFiles::states_data()
{
    QTest::addColumn<int>("offer");
    QTest::addColumn<QByteArray>("onServer"); // "-": no file
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<ServerFileState>("state");
    QTest::addColumn<QString>("reason");
    const QString abc = sha256Of("abc");
    // An empty Size or Checksum means the item has nothing of that kind to compare.
    const QString none;
    QTest::newRow("present: size and checksum")
        << int(kHash) << QByteArray("abc") << "3" << abc << ServerFileState::Present
        << "is on the server, of the item's size and SHA-256";
    QTest::newRow("present: checksum in capitals")
        << int(kHash) << QByteArray("abc") << "" << abc.toUpper() << ServerFileState::Present
        << "is on the server, of the item's SHA-256";
    // 1434 / 1024 = 1.40, so 1434 bytes on the server match "1.4 KB" without any checksum.
    QTest::newRow("present: size in units") << int(kHash) << QByteArray(1434, 'x') << "1.4 KB" << none
                                            << ServerFileState::Present << "is on the server, of the item's size";
    QTest::newRow("present: nothing to compare")
        << int(kHash) << QByteArray("abc") << "" << none << ServerFileState::Present
        << "is on the server (the item has no Size or Checksum to compare)";
    QTest::newRow("missing") << int(kHash) << QByteArray("-") << "3" << abc << ServerFileState::Missing
                             << "is not on the server";
    QTest::newRow("other size") << int(kHash) << QByteArray("abcd") << "3" << abc << ServerFileState::OtherSize
                                << "has 4 Bytes on the server, the item says 3";
    // 2000 bytes reads as 1.95 KiB or 2.0 KB, neither of which rounds to 1.4, hence OtherSize with
    // the exact byte count in the reason.
    QTest::newRow("other size in units") << int(kHash) << QByteArray(2000, 'x') << "1.4 KB" << none
                                         << ServerFileState::OtherSize
                                         << "has 2000 Bytes on the server, the item says 1.4 KB";
    QTest::newRow("other checksum") << int(kHash) << QByteArray("abd") << "3" << abc << ServerFileState::OtherChecksum
                                    << "has the SHA-256 " + sha256Of("abd") + " on the server, the item says " + abc;
    // The file "abd" has the item's size but another SHA-256. The server cannot give a hash, so
    // the size alone decides, and the reason says so.
    QTest::newRow("no HASH: the size tells")
        << int(kNoHash) << QByteArray("abd") << "3" << abc << ServerFileState::Present
        << "is on the server, of the item's size (the server offers no SHA-256 to compare)";
    // Without a Size to compare and without HASH on the server, the file's presence is all that is
    // known.
    QTest::newRow("no HASH: only a checksum")
        << int(kNoHash) << QByteArray("abc") << "" << abc << ServerFileState::Unknown
        << "is on the server, but it cannot be compared with the item: the server offers no SHA-256";
    QTest::newRow("no HASH: a Size that is no size")
        << int(kNoHash) << QByteArray("abc") << "about 3" << abc << ServerFileState::Unknown
        << "is on the server, but it cannot be compared with the item: the item's Size \"about 3\" is no size and "
           "the server offers no SHA-256";
    // With SIZE and MDTM turned off, and no checksum on the item, nothing can be compared.
    QTest::newRow("no SIZE: nothing told")
        << int(kNoSize) << QByteArray("abc") << "3" << none << ServerFileState::Unknown
        << "is on the server, but it cannot be compared with the item: the "
           "server tells no size";
}

void TestServerFiles::states()
{
    QFETCH(int, offer);
    QFETCH(QByteArray, onServer);
    QFETCH(QString, size);
    QFETCH(QString, checksum);
    QFETCH(ServerFileState, state);
    QFETCH(QString, reason);
    // The static counter gives row-1.zip, row-2.zip and so on across all rows. A file written by
    // an earlier row is never found by a later one, which the "missing" row depends on, since it
    // writes nothing.
    static int rowNumber = 0;
    const QString name = QStringLiteral("row-%1.zip").arg(++rowNumber);
    // "-" in onServer means no file is written.
    if (onServer != "-")
        QVERIFY(testfiles::writeBytes(server(offer).filePath(name), onServer));
    // One item row, in a table owned by the unique_ptr, whose Size and Checksum come straight from
    // the data row.
    std::unique_ptr<wf::DataTable> items(wf::newItemsTable());
    items->insert();
    items->setInteger(u"Order", 1);
    items->setText(u"Title", QStringLiteral("Tool"));
    items->setText(u"FileName", name);
    items->setText(u"Size", size);
    items->setText(u"Checksum", checksum);
    items->post();

    wf::FtpClient client;
    client.logOn(account(offer));
    // The client is logged on before the check and off after it; the one item gives one check.
    const QList<wf::ServerFileCheck> checks = wf::checkServerFiles(client, *items);
    client.logOff();
    QCOMPARE(checks.size(), 1);
    // row is the item's index in the table, 0 for its only row.
    QCOMPARE(checks.first().row, 0);
    QCOMPARE(checks.first().fileName, name);
    QCOMPARE(checks.first().state, state);
    QCOMPARE(checks.first().reason, reason);
}

// The whole step on the upload's client: into the upload folder, links and
// items without a file passed over, one status line per file that is not
// there as the item says, and the summary.
void TestServerFiles::checkFilesOnServer()
{
    // In the folder "files" of the hashing server, good.zip matches the items and short.zip is one
    // byte short. changed.zip has the right size but another SHA-256, and gone.zip is never
    // written.
    FtpTestServer &hashing = server(kHash);
    QVERIFY(QDir(hashing.filePath(QString())).mkpath("files"));
    QVERIFY(testfiles::writeBytes(hashing.filePath("files/good.zip"), "abc"));
    QVERIFY(testfiles::writeBytes(hashing.filePath("files/short.zip"), "ab"));
    QVERIFY(testfiles::writeBytes(hashing.filePath("files/changed.zip"), "abd"));

    std::unique_ptr<wf::DataTable> settings(wf::newSettingsTable());
    std::unique_ptr<wf::DataTable> items(wf::newItemsTable());
    // Defaults first, then the log-on of the hashing server and the upload folder "files".
    wf::SetDefaultSettings(*settings, QStringLiteral("/tmp/"));
    settings->edit();
    settings->setText(u"FTPHost", hashing.host());
    settings->setText(u"FTPUser", FtpTestServer::kUser);
    settings->setText(u"FTPPassword", FtpTestServer::kPassword);
    settings->setText(u"Directory", QStringLiteral("files"));
    settings->post();
    // The expected states below follow the rows' Order, 1 upward.
    items->setSortDescending(false);
    const QString abc = sha256Of("abc");
    // The URL row marked Full and the row with no file name get no check, so six items give four
    // states.
    const QList<QStringList> rows = {{"Good", "good.zip", "3", abc, "False"},
                                     {"Gone", "gone.zip", "3", abc, "False"},
                                     {"Short", "short.zip", "3", abc, "False"},
                                     {"Changed", "changed.zip", "3", abc, "False"},
                                     {"Elsewhere", "https://example.org/x.zip", "3", abc, "True"},
                                     {"Words", "", "", "", "False"}};
    for (int i = 0; i < rows.size(); ++i) {
        items->insert();
        items->setInteger(u"Order", i + 1);
        items->setText(u"Title", rows[i][0]);
        items->setText(u"FileName", rows[i][1]);
        items->setText(u"Size", rows[i][2]);
        items->setText(u"Checksum", rows[i][3]);
        items->setYesNo(u"Full", rows[i][4] == "True");
        items->post();
    }

    // The objects the context takes, named as the Session's own. Only lTrace is read back, and
    // ftpSend must stay logged off.
    wf::SessionLog lTrace;
    wf::SessionLog lFTPTrace;
    ScriptedPrompts prompts;
    wf::FtpClient ftpGet;
    wf::FtpClient ftpSend;
    QStringListModel lFiles;
    QStringListModel lbSentFiles;
    wf::FileHasher hasher;
    StillHost host;
    const wf::CommandContext context{*settings, *items, lTrace,  lFTPTrace,   prompts, QStringLiteral("/tmp/"),
                                     ftpGet,    lFiles, ftpSend, lbSentFiles, hasher,  host};
    // An empty optional would mean the step failed, so a value is required first.
    const std::optional<QList<wf::ServerFileCheck>> checks = wf::ServerFiles(context).check();
    QVERIFY(checks);
    QList<ServerFileState> states;
    for (const wf::ServerFileCheck &check : *checks)
        states << check.state;
    QCOMPARE(states, (QList<ServerFileState>{ServerFileState::Present, ServerFileState::Missing,
                                             ServerFileState::OtherSize, ServerFileState::OtherChecksum}));
    // True for the four checks, since three of them are not Present; false for the first alone,
    // which is Present.
    QVERIFY(wf::anyMissingOrDiffers(*checks));
    QVERIFY(!wf::anyMissingOrDiffers(checks->mid(0, 1)));
    // A status line only for each file that is not as the item says, each ending with the item's
    // title, then one summary with the folder and a count for each state.
    QCOMPARE(lTrace.lines(),
             (QStringList{"gone.zip is not on the server (item \"Gone\")",
                          "short.zip has 2 Bytes on the server, the item says 3 (item \"Short\")",
                          "changed.zip has the SHA-256 " + sha256Of("abd") + " on the server, the item says " + abc +
                              " (item \"Changed\")",
                          "Checked 4 files in files on the server: 1 present, 1 missing, 1 of another size, 1 with "
                          "another checksum"}));
    // The check logs on with ftpGet only; the sending client is never logged on.
    QVERIFY(!ftpSend.isLoggedOn());
    // No prompt was scripted, and the check must show none.
    QVERIFY(prompts.verifyAllUsed());

    wf::SessionLog quiet;
    // With no checks and an empty folder, the summary names "/" as the folder and says that no
    // item names a file.
    wf::reportServerFiles({}, QString(), quiet);
    QCOMPARE(quiet.lines(),
             QStringList{"Checked the files in / on the server: no item names a file of the upload folder"});
}

QTEST_GUILESS_MAIN(TestServerFiles)
#include "tst_serverfiles.moc"
