// wrenfold-cli set and new: a Setup made and changed without the window,
// with the Settings tab's checks, written as the window writes it.

#include "app/Session.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"

#include "CliRun.h"
#include "EventWait.h"
#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The settings of the Setup `name` in `folder`, as the window reads them.
QString settingOf(const QString &folder, const QString &name, QStringView field)
{
    // Loads the Setup called name from the folder into a fresh Session, as the window loads it,
    // and returns one field of its settings table. A value written by the command line is thus
    // read back by the window's code.
    ScriptedPrompts prompts;
    wf::Session session(folder, prompts);
    session.startUpWith(name);
    return session.tSettings().text(field);
}

} // namespace

// Runs wrenfold-cli's set and new commands through runCli as child processes. It compares the
// files they write, byte for byte, with those an in-process wf::Session writes for the same steps.
class TestCliSet : public QObject
{
    Q_OBJECT

private slots:
    void setTakesGoodValuesAndRefusesBadOnes_data();
    void setTakesGoodValuesAndRefusesBadOnes();
    void setWritesAsTheWindowWrites();
    void passwordFromStandardInput();
    void newMakesASetupAsTheWindowDoes();
    void setupWithAFeedMadeAndPublishedWithoutTheWindow();
};

// Each row gives the arguments after set, the exit code expected, and what to look for: fragments
// of standard error for a refused run, or whole lines of show's output for a good one. Exit code 1
// marks values the Settings checks refuse. Exit code 2 marks a malformed command: an unknown
// field, no '=', a password on the command line, or nothing to set.
void TestCliSet::setTakesGoodValuesAndRefusesBadOnes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // What standard error says (a part of it), or, for a good run, the
    // value each FIELD=VALUE leaves, as show prints it.
    QTest::addColumn<QStringList>("said");

    QTest::newRow("a page in a subfolder")
        << QStringList{"Filename=pages/index.html"} << 0 << QStringList{"Filename=pages/index.html"};
    // Field names match in any letter case. show prints the field's own spelling and True or
    // False, so ftppassive=no comes back as FTPPassive=False.
    QTest::newRow("yes/no, any letter case")
        << QStringList{"ftppassive=no", "UseAltText=YES"} << 0 << QStringList{"FTPPassive=False", "UseAltText=True"};
    QTest::newRow("the feed") << QStringList{"FeedFile=releases.xml", "FeedTitle=Tool releases",
                                             "PublicURL=https://example.org/", "FeedLinkInHead=true"}
                              << 0
                              << QStringList{"FeedFile=releases.xml", "FeedTitle=Tool releases",
                                             "PublicURL=https://example.org/", "FeedLinkInHead=True"};
    QTest::newRow("a host with its port")
        << QStringList{"FTPHost=sftp://example.org:2222"} << 0 << QStringList{"FTPHost=sftp://example.org:2222"};
    // An empty value is accepted; show then prints the field with nothing after the '='.
    QTest::newRow("an empty value") << QStringList{"FileServerDir="} << 0 << QStringList{"FileServerDir="};

    QTest::newRow("Filename out of the folder")
        << QStringList{"Filename=../out.html"} << 1
        << QStringList{"error: The Filename \"../out.html\" climbs out of its folder"};
    QTest::newRow("Filename of Wrenfold's own")
        << QStringList{"Filename=WFDefault.wfs"} << 1
        << QStringList{"error: The Filename \"WFDefault.wfs\" names one of Wrenfold's own files"};
    QTest::newRow("the feed is the page") << QStringList{"FeedFile=Files.html"} << 1
                                          << QStringList{"error: The FeedFile \"Files.html\" is the page itself"};
    // FeedFile is given before the Filename it clashes with, yet the clash is still found, so the
    // checks see the values together rather than one argument at a time.
    QTest::newRow("the page is the feed") << QStringList{"FeedFile=releases.xml", "Filename=releases.xml"} << 1
                                          << QStringList{"error: The FeedFile \"releases.xml\" is the page itself"};
    // 99999 is above 65535, the largest TCP port number; only the start of the message is checked.
    QTest::newRow("no port") << QStringList{"FTPHost=example.org:99999"} << 1 << QStringList{"error: FTPHost: "};
    QTest::newRow("neither yes nor no") << QStringList{"FTPPassive=maybe"} << 1
                                        << QStringList{"error: FTPPassive is yes or no (True or False), not \"maybe\""};
    // 61 characters, one more than the 60 that the message gives as FTPUser's limit.
    QTest::newRow("too long") << QStringList{"FTPUser=" + QString(61, 'u')} << 1
                              << QStringList{"error: FTPUser holds at most 60 characters, not 61"};
    QTest::newRow("not kept") << QStringList{"LinksFile=x"} << 1
                              << QStringList{"error: LinksFile: the setup file does not keep it"};
    // One refused value: nothing is saved, the good one neither, and each
    // refused value has its line.
    QTest::newRow("one good, two bad") << QStringList{"Filename=ok.html", "FTPPassive=maybe", "Filename=/etc/passwd"}
                                       << 1
                                       << QStringList{"FTPPassive is yes or no",
                                                      "The Filename \"/etc/passwd\" is a full path"};

    // The rows from here are malformed commands, refused with exit code 2 before any value is
    // checked.
    QTest::newRow("no such field") << QStringList{"NoSuchField=1"} << 2
                                   << QStringList{"set: there is no setting \"NoSuchField\" (show prints their names)"};
    QTest::newRow("no value") << QStringList{"Filename"} << 2 << QStringList{"set takes FIELD=VALUE, not \"Filename\""};
    QTest::newRow("the password on the command line")
        << QStringList{"FTPPassword=secret"} << 2
        << QStringList{"set does not take FTPPassword=... on the command line"};
    // With nothing to set, standard error only has to mention "setting" somewhere.
    QTest::newRow("nothing to set") << QStringList{} << 2 << QStringList{"setting"};
}

// Every row starts from a default Setup made by save. Its bytes are kept so that a refused run can
// be shown to leave the setup file exactly as it was.
void TestCliSet::setTakesGoodValuesAndRefusesBadOnes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    QCOMPARE(runCli({"--folder", dir.path(), "save"}).exitCode, 0);
    const QByteArray before = testfiles::readBytes(dir.filePath("WFDefault.wfs"));

    const Run run = runCli(QStringList{"--folder", dir.path(), "set"} + args);
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, exitCode);
    // A refused run must print every expected fragment and change nothing, not even the good
    // values given beside the bad ones.
    if (exitCode != 0) {
        for (const QString &part : std::as_const(said))
            QVERIFY2(run.err.contains(part), qPrintable(run.err));
        QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfs")), before);
        return;
    }
    // A good run prints nothing on standard error. show's output is split into lines, so each
    // expected FIELD=VALUE must be a whole line.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QStringList shown = runCli({"--folder", dir.path(), "show"}).out.split('\n');
    for (const QString &line : std::as_const(said))
        QVERIFY2(shown.contains(line), qPrintable(line));
}

// The setup file `set` writes is the one the window writes for the same
// values, typed on the Settings tab and saved.
void TestCliSet::setWritesAsTheWindowWrites()
{
    // The window's steps run in a block, so the Session is gone before its setup file is read and
    // removed.
    QTemporaryDir dir;
    {
        ScriptedPrompts prompts;
        wf::Session session(dir.path(), prompts);
        QVERIFY(session.startUp());
        wf::DataTable &settings = session.tSettings();
        settings.edit();
        settings.setText(u"Filename", "index.html");
        settings.setText(u"FeedFile", "releases.xml");
        settings.setYesNo(u"FeedLinkInHead", true);
        settings.setYesNo(u"FTPPassive", false);
        settings.post();
        // ScriptedPrompts must be told of the message before saveSetup shows it.
        prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        QVERIFY(session.saveSetup());
    }
    const QByteArray window = testfiles::readBytes(dir.filePath("WFDefault.wfs"));
    // The window's file is removed and save writes a default one, so set starts from the same
    // defaults the window started from.
    QVERIFY(QFile::remove(dir.filePath("WFDefault.wfs")));
    QCOMPARE(runCli({"--folder", dir.path(), "save"}).exitCode, 0);
    const Run run = runCli({"--folder", dir.path(), "set", "Filename=index.html", "FeedFile=releases.xml",
                            "FeedLinkInHead=yes", "FTPPassive=no"});
    QCOMPARE(run.exitCode, 0);
    // The saved fields are listed in the order the arguments gave them.
    QVERIFY2(run.out.contains("Settings of Setup WFDefault saved: Filename, FeedFile, FeedLinkInHead, FTPPassive"),
             qPrintable(run.out));
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfs")), window);
}

void TestCliSet::passwordFromStandardInput()
{
    QTemporaryDir dir;
    QCOMPARE(runCli({"--folder", dir.path(), "save"}).exitCode, 0);
    // The password mixes &, <, a blank and a non-ASCII letter, so escaping and UTF-8 are both
    // exercised. Only the first line of standard input is taken; the "more" line after it is not.
    const QString password = QStringLiteral("p&ss w<rd \u00e9");
    const Run run = runCli({"--folder", dir.path(), "set", "FTPPassword"}, password.toUtf8() + "\nmore\n");
    QCOMPARE(run.exitCode, 0);
    // Neither output stream may echo the password.
    QVERIFY(!run.out.contains(password) && !run.err.contains(password));
    // Read back through a Session, the stored value equals the typed one, so the scrambling in the
    // file is undone when the Setup loads.
    QCOMPARE(settingOf(dir.path(), "WFDefault", u"FTPPassword"), password);
    // Stored scrambled, as the window stores it.
    QVERIFY(!testfiles::readBytes(dir.filePath("WFDefault.wfs")).contains("ss w"));

    // No line at all: nothing is changed.
    const QByteArray before = testfiles::readBytes(dir.filePath("WFDefault.wfs"));
    // Standard input is empty, so reading the password fails. The run exits with 1, and the
    // Filename=x.html given with it is not saved either.
    const Run empty = runCli({"--folder", dir.path(), "set", "FTPPassword", "Filename=x.html"}, "");
    QCOMPARE(empty.exitCode, 1);
    QVERIFY2(empty.err.contains("standard input ended before a line of it"), qPrintable(empty.err));
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfs")), before);
}

// new NAME writes the two files the window's New and Save write, and
// refuses a Setup that exists, or a name that cannot be a Setup's.
void TestCliSet::newMakesASetupAsTheWindowDoes()
{
    // The window's New, answered with the name Shop, and then Save make the reference files. They
    // are read and removed, so new must recreate both byte for byte.
    QTemporaryDir dir;
    {
        ScriptedPrompts prompts;
        wf::Session session(dir.path(), prompts);
        QVERIFY(session.startUp());
        prompts.expectNewSetupName({"Shop"});
        session.newSetup();
        prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"Shop\" saved successfully.");
        QVERIFY(session.saveSetup());
    }
    const QByteArray setup = testfiles::readBytes(dir.filePath("Shop.wfs"));
    const QByteArray items = testfiles::readBytes(dir.filePath("Shop.wfi"));
    QVERIFY(QFile::remove(dir.filePath("Shop.wfs")) && QFile::remove(dir.filePath("Shop.wfi")));

    const Run made = runCli({"--folder", dir.path(), "new", "Shop"});
    QCOMPARE(made.exitCode, 0);
    QVERIFY2(made.out.contains("Setup Shop made with the defaults"), qPrintable(made.out));
    QCOMPARE(testfiles::readBytes(dir.filePath("Shop.wfs")), setup);
    QCOMPARE(testfiles::readBytes(dir.filePath("Shop.wfi")), items);

    // The setup file is overwritten with a marker, so a second new can be shown to refuse without
    // touching the existing Setup.
    QVERIFY(testfiles::writeBytes(dir.filePath("Shop.wfs"), "kept"));
    const Run again = runCli({"--folder", dir.path(), "new", "Shop"});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("The Setup \"Shop\" exists already"), qPrintable(again.err));
    QCOMPARE(testfiles::readBytes(dir.filePath("Shop.wfs")), QByteArray("kept"));

    // A name that climbs out of the folder is a malformed command, exit 2, and leaves no Shop.wfs
    // in the parent folder.
    const Run climbing = runCli({"--folder", dir.path(), "new", "../Shop"});
    QCOMPARE(climbing.exitCode, 2);
    QVERIFY(!QFileInfo::exists(QFileInfo(dir.path()).dir().filePath("Shop.wfs")));
}

// new, set and publish: a Setup with a feed, made and published from the
// command line alone; the feed stands beside the page on the server.
void TestCliSet::setupWithAFeedMadeAndPublishedWithoutTheWindow()
{
    wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // The server's page has a head element and the link markers, with CR LF line ends; the feed's
    // link is later expected inside this page.
    QVERIFY(
        testfiles::writeBytes(server.filePath("index.html"),
                              "<html>\r\n<head>\r\n</head>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n"));
    QTemporaryDir dir;
    // Every later command picks the Setup named Site with --setup.
    const QStringList site{"--folder", dir.path(), "--setup", "Site"};
    QCOMPARE(runCli({"--folder", dir.path(), "new", "Site"}).exitCode, 0);
    // FTPPassword with no '=' makes set read the password from standard input: here the test
    // server's password and a newline.
    const Run set = runCli(site + QStringList{"set", "FTPHost=" + server.host(), "FTPUser=wren", "FTPPassword",
                                              "Filename=index.html", "FeedFile=releases.xml",
                                              "PublicURL=https://example.org/", "FeedLinkInHead=yes"},
                           FtpTestServer::kPassword.toUtf8() + '\n');
    QCOMPARE(set.exitCode, 0);
    const Run publish = runCli(site + QStringList{"publish"});
    QVERIFY2(publish.exitCode == 0, qPrintable(publish.out + publish.err));
    // The feed written in the local folder is what reached the server, beside index.html. The
    // feed's title and the page's alternate link both carry the Setup's name.
    QCOMPARE(testfiles::readBytes(server.filePath("releases.xml")), testfiles::readBytes(dir.filePath("releases.xml")));
    QVERIFY(testfiles::readBytes(server.filePath("releases.xml")).contains("<title>Site</title>"));
    QVERIFY(
        testfiles::readBytes(server.filePath("index.html"))
            .contains("<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Site\" href=\"releases.xml\" />"));
}

QTEST_GUILESS_MAIN(TestCliSet)
#include "tst_cliset.moc"
