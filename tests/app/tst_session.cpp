/*
 * Exercises wf::Session through Qt Test, with real files in temporary folders and a
 * ScriptedPrompts object standing in for every dialog and message box. Each test lays Setups on
 * disk with writeSetup, starts a Session, queues the prompts it expects, runs a command, and then
 * checks the files, the tables and, through verifyAllUsed, that every queued prompt was shown in
 * order. Expectations must be queued before the call that shows them, and one queue is shared by
 * every Session built on the same prompts object. The cases cover which Setup start-up picks,
 * items read ahead on another thread, New/Open/Save, locks between Sessions in one process, items
 * files changed by another program, and risky questions that default to No. The last two tests
 * also run against a local FTP test server.
 */
#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/Error.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/ItemsFile.h"
#include "model/SetupFile.h"
#include "net/CurlGlobal.h"

#include "EventWait.h"
#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using wf::Answer;
using wf::MessageIcon;

namespace {

// Every file the Session writes starts with this declaration, and the byte-for-byte comparisons
// below include it, so it must match exactly.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";

// Returns the exact bytes expected in the application settings file (.wfa) for a given element
// tree.
QByteArray appSettings(const QByteArray &tree)
{
    return kDeclaration + tree;
}

// A Setup on disk whose page name tells which Setup was opened.
void writeSetup(const QString &folder, const QString &name, int items = 0)
{
    // A throwaway Session with its own prompts builds the tables. Its start-up opens whatever
    // Setup the folder leads it to, so the items added below come on top of any it loaded:
    // prefetchedItemsFollowTheFile relies on 3 existing items plus 2 new ones giving 5.
    ScriptedPrompts prompts;
    wf::Session maker(folder, prompts);
    maker.startUp();
    auto &settings = maker.tSettings();
    settings.edit();
    // Because Filename is the Setup name plus ".html", tests can tell from the settings which
    // Setup is in force. For example, "Site" gives "Site.html".
    settings.setText(u"Filename", name + QStringLiteral(".html"));
    settings.post();
    // Order runs 0..items-1 and Title is the name plus that number. With "Site" and 2 items this
    // gives Site0 and Site1.
    for (int i = 0; i < items; ++i) {
        maker.tFiles().insert();
        maker.tFiles().setInteger(u"Order", i);
        maker.tFiles().setText(u"Title", name + QString::number(i));
        maker.tFiles().post();
    }
    // Writes both files directly to the paths the Session derives from the name, without going
    // through the Session's save command, so no confirmation prompt is involved.
    wf::SaveSetupFile(maker.setupFilePath(name), settings, prompts);
    wf::SaveItemsFile(maker.itemsFilePath(name), maker.tFiles(), prompts);
}

// Lets the event loop run until the items read ahead at start-up have
// arrived: they come through a queued call once their thread is done.
void awaitItems(wf::Session &session)
{
    // Returns at once when nothing was read ahead. WaitForMoreEvents blocks until an event is
    // posted, so the wait does not spin while the reading thread works.
    while (session.itemsArriving())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// Each private slot is one test case, and QTest runs them in declaration order. A slot ending in
// _data supplies the rows for the slot of the same name.
class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();
    void firstRunInEmptyFolder();
    void lastFile_data();
    void lastFile();
    void prefetchedItemsFollowTheFile();
    void windowShowsBeforeTheItemsArrive();
    void startUpLoadsNoNetworkLibrary();
    void unreadableItemsAreKeptAtStartUp();
    void newSetup();
    void newSetupRefusesPaths();
    void openSetupFromAnotherFolder();
    void openOfANameWithoutFiles();
    void unsavedChangesAreAskedAbout_data();
    void unsavedChangesAreAskedAbout();
    void openItemsFileChangesNothing();
    void openWithUnreadableItemsChangesNothing();
    void saveAndSaveAs();
    void sortDirectionIsStored();
    void setupInUseIsNotOpened();
    void changedItemsFileIsNotSilentlyReplaced_data();
    void changedItemsFileIsNotSilentlyReplaced();
    void riskyQuestionsDefaultToNo_data();
    void riskyQuestionsDefaultToNo();
    void publishAsksToUploadMissingFiles_data();
    void publishAsksToUploadMissingFiles();
};

// The rows show the punctuation rule expected of errorBoxText. A message ending in a letter, digit
// or slash gets a full stop ("code 550" becomes "code 550."). One ending in '.', '!', ')' or ']'
// is left as it is, and an empty message stays empty.
void TestSession::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("blank and !") << "File name cannot be blank !"
                                 << "File name cannot be blank !";
    QTest::newRow("bracket") << "failed (550)"
                             << "failed (550)";
    QTest::newRow("digit") << "code 550"
                           << "code 550.";
    QTest::newRow("failure code") << "No file. [FTP error 78]"
                                  << "No file. [FTP error 78]";
    QTest::newRow("slash") << "Cannot open file /tmp/a/"
                           << "Cannot open file /tmp/a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSession::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(wf::errorBoxText(message), text);
}

// Runs start-up in a folder with no files at all and checks the defaults and the files written on
// close.
void TestSession::firstRunInEmptyFolder()
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    {
        wf::Session session(dir.path(), prompts);
        QVERIFY(session.startUp());
        QCOMPARE(session.caption(), QStringLiteral("Wrenfold - WFDefault"));
        QVERIFY(QFileInfo(dir.filePath("Files")).isDir());
        QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("Files.html"));
        session.closeDown();
    }
    // LastFile records the bare Setup name, with no folder and no extension.
    QCOMPARE(testfiles::readBytes(dir.filePath("Wrenfold.wfa")),
             appSettings("<LocalSettings><Application><LastFile>WFDefault</LastFile></Application></LocalSettings>"));
    // An empty item list is written as a single empty Links element.
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfi")), kDeclaration + "<Links/>");
    const QByteArray setup = testfiles::readBytes(dir.filePath("WFDefault.wfs"));
    QVERIFY(
        setup.startsWith(kDeclaration + "<Settings><LinkFileSetup><FileName>Files.html</FileName><ServerDirectory/>"));
    // The local folder is stored with native separators, so the expected text is built the same
    // way and holds on any platform.
    QVERIFY(setup.contains("<LocalFileDirectory>" + QDir::toNativeSeparators(dir.filePath("Files")).toUtf8() +
                           "</LocalFileDirectory>"));
    // Nothing was queued, so this passes only if the first run showed no prompt at all.
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::lastFile_data()
{
    // Rows give the expected reading of LastFile. A full path with an extension reduces to "Site".
    // The root element's name does not matter, and the LastFile tag matches in any case. A
    // differently cased Application element, a name containing a full stop, or a name with no
    // Setup on disk all fall back to WFDefault.
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare name")
        << QByteArray("<LocalSettings><Application><LastFile>Site</LastFile></Application></LocalSettings>") << "Site";
    QTest::newRow("full path with extension")
        << QByteArray(
               "<LocalSettings><Application><LastFile>C:\\Sites\\Site.wfs</LastFile></Application></LocalSettings>")
        << "Site";
    QTest::newRow("name with full stop")
        << QByteArray("<LocalSettings><Application><LastFile>My.Site</LastFile></Application></LocalSettings>")
        << "WFDefault";
    QTest::newRow("another root") << QByteArray("<Other><Application><LastFile>Site</LastFile></Application></Other>")
                                  << "Site";
    QTest::newRow("Application in other case")
        << QByteArray("<LocalSettings><application><LastFile>Site</LastFile></application></LocalSettings>")
        << "WFDefault";
    QTest::newRow("LastFile in other case")
        << QByteArray("<LocalSettings><Application><LASTFILE>Site</LASTFILE></Application></LocalSettings>") << "Site";
    QTest::newRow("names a missing Setup")
        << QByteArray("<LocalSettings><Application><LastFile>Gone</LastFile></Application></LocalSettings>")
        << "WFDefault";
}

void TestSession::lastFile()
{
    QFETCH(QByteArray, tree);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    // The item counts 2, 1 and 3 let the row count show which items were loaded. My.Site exists on
    // disk, so its fallback row cannot be explained by a missing file.
    writeSetup(dir.path(), QStringLiteral("Site"), 2);
    writeSetup(dir.path(), QStringLiteral("My.Site"), 1);
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 3);
    // The .wfa is written after the three Setups, so it is the only thing deciding which one
    // start-up opens.
    QVERIFY(testfiles::writeBytes(dir.filePath("Wrenfold.wfa"), appSettings(tree)));
    // The window reads the items ahead while it is built; the result is the same.
    for (const bool prefetch : {false, true}) {
        ScriptedPrompts prompts;
        wf::Session session(dir.path(), prompts);
        if (prefetch)
            session.prefetchStartUpItems();
        QVERIFY(session.startUp());
        awaitItems(session);
        QCOMPARE(session.currentSetupName(), opened);
        QCOMPARE(session.tSettings().text(u"Filename"), opened + ".html");
        // The items are always those of the Setup in force.
        QCOMPARE(session.tFiles().rowCount(), opened == "Site" ? 2 : 3);
        // The row left current after loading is the last item, whose Title ends in count-1. For
        // Site that is "Site1".
        QCOMPARE(session.tFiles().text(u"Title"), opened + (opened == "Site" ? "1" : "2"));
    }
}

// Items read ahead are taken only from the file as it still stands.
void TestSession::prefetchedItemsFollowTheFile()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 3);
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    // The read-ahead is requested before the file is rewritten with 5 items, and the test expects
    // 5 rows. The items in force must therefore come from the rewritten file, not from a copy read
    // before it changed.
    session.prefetchStartUpItems();
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 2); // the 3 items and 2 more
    QVERIFY(session.startUp());
    awaitItems(session);
    QCOMPARE(session.tFiles().rowCount(), 5);
}

// The network library and what it brings are loaded by the first network
// step, not at start-up, which they would slow down by a third.
void TestSession::startUpLoadsNoNetworkLibrary()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 2);
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.prefetchStartUpItems();
    QVERIFY(session.startUp());
    awaitItems(session);
    // This relies on the Linux /proc file that lists every shared object mapped into the process.
    // It runs before the tests that create wf::CurlGlobal, because slots run in declaration order,
    // and moving it after them would find the libraries already loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains("libcurl"));
    QVERIFY(!mapped.contains("libcrypto"));
}

// Start-up does not wait for a large Setup's items: the Session is busy,
// refuses commands in words, and puts the items in force when they arrive.
// Closing meanwhile waits for them, so the items file is never written
// from a list that has not arrived yet.
void TestSession::windowShowsBeforeTheItemsArrive()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"));
    // Writes an items file of 30000 numbered entries directly, overwriting the empty one
    // writeSetup made.
    const int count = 30000;
    testfiles::writeXmlFile(dir.filePath("WFDefault.wfi"), testfiles::numberedItems(count));

    for (const bool closeEarly : {false, true}) {
        ScriptedPrompts prompts;
        // Held through a pointer so the Session can be destroyed at the end of each pass. A live
        // Session keeps its Setup's lock, and the second Session below needs that lock to open
        // WFDefault.
        auto session = std::make_unique<wf::Session>(dir.path(), prompts);
        // Counts busyChanged signals: 1 once start-up leaves the Session busy, and 2 once the
        // items have arrived and it is free again.
        QSignalSpy busy(session.get(), &wf::Session::busyChanged);
        // Held, as the window holds it until its first frame: start-up ends
        // before the reading has even begun.
        session->prefetchStartUpItems(true);
        QVERIFY(session->startUp());
        QVERIFY(session->itemsArriving());
        QVERIFY(session->isBusy());
        QCOMPARE(busy.count(), 1);
        QCOMPARE(session->tFiles().rowCount(), 0);
        // Any command while items are arriving is expected to throw wf::Error with this exact
        // wording, not to run or to block.
        try {
            session->saveSetup();
            QFAIL("a command ran while the items were arriving");
        } catch (const wf::Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("The items of the Setup are still being read: wait until they are there"));
        }
        if (closeEarly) {
            // Still held: the close releases the reading and waits for it.
            QVERIFY(session->closeDown());
        } else {
            // Released, as the window's first frame does; the items arrive
            // through the event loop once read, and the Session is free.
            session->releaseStartUpItems();
            // busy.wait runs the event loop for up to kEventWaitMs, which delivers the queued
            // hand-over of the items.
            QVERIFY(busy.wait(kEventWaitMs));
            QVERIFY(!session->itemsArriving());
        }
        QVERIFY(!session->isBusy());
        QCOMPARE(busy.count(), 2);
        QCOMPARE(session->tFiles().rowCount(), count);
        // Items that arrive late are not counted as unsaved changes.
        QVERIFY(!session->hasUnsavedChanges());
        session->closeDown();
        session.reset();
        // What the close wrote holds every item.
        wf::Session again(dir.path(), prompts);
        QVERIFY(again.startUp());
        QCOMPARE(again.tFiles().rowCount(), count);
    }
}

void TestSession::unreadableItemsAreKeptAtStartUp()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"));
    // Order holds 'x', which cannot be read as an integer, so the whole items file is refused.
    const QByteArray broken = kDeclaration + "<Links><Link><Order>x</Order></Link></Links>";
    QVERIFY(testfiles::writeBytes(dir.filePath("WFDefault.wfi"), broken));
    for (const bool prefetch : {false, true}) {
        // Clears the previous pass's kept copy, so the check at the end reads only what this pass
        // wrote.
        QFile::remove(dir.filePath("WFDefault.wfi.unreadable"));
        ScriptedPrompts prompts;
        // Each pass expects exactly one error message, shown either during start-up or when the
        // held items arrive.
        prompts.expectAnyMessage(MessageIcon::Error);
        wf::Session session(dir.path(), prompts);
        if (prefetch)
            session.prefetchStartUpItems(true);
        // Without read-ahead, the error is shown inside startUp and it returns false. With held
        // read-ahead, startUp knows nothing yet and returns true.
        const bool clean = session.startUp();
        // Items still arriving when start-up ends (held, they are) are
        // reported when they arrive: start-up could not know yet.
        QCOMPARE(session.itemsArriving(), prefetch);
        QCOMPARE(clean, prefetch);
        QCOMPARE(prompts.shown().size(), prefetch ? 0 : 1);
        session.releaseStartUpItems();
        awaitItems(session);
        // The unreadable items do not stop the Setup from opening.
        QCOMPARE(session.currentSetupName(), QStringLiteral("WFDefault"));
        QVERIFY(prompts.verifyAllUsed());
        QVERIFY(prompts.shown().at(0).text.contains("'x' is not a valid integer value for field 'Order'"));
        // The refused file is kept byte for byte under the .unreadable name.
        QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfi.unreadable")), broken);
    }
}

void TestSession::newSetup()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("Site"), 1);
    const QByteArray siteFile = testfiles::readBytes(dir.filePath("Site.wfs"));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    // The folder has no WFDefault files, so start-up opens an empty WFDefault. The row added next
    // is an unsaved change, which makes New ask about saving.
    session.startUp();
    session.tFiles().insert();
    session.tFiles().setText(u"Title", QStringLiteral("kept until New"));
    session.tFiles().post();

    // Blank, then the existing name refused, then cancelled: nothing changes.
    const QString unsaved = QStringLiteral("Save the changes to Setup WFDefault?");
    // These prompts are used in order: the save question (answered No), the name dialog returning
    // "" and then "Site", the blank-name error, and the overwrite warning (answered No). After
    // that the name list is used up.
    prompts.expectMessage(MessageIcon::Question, unsaved, Answer::No);
    prompts.expectNewSetupName({"", "Site"});
    prompts.expectMessage(MessageIcon::Error, "File name cannot be blank !");
    prompts.expectMessage(MessageIcon::Warning,
                          "\"Site.wfs\" file already exists. Do you want to overwrite this file ?", Answer::No);
    session.newSetup();
    QCOMPARE(session.currentSetupName(), QStringLiteral("WFDefault"));
    // The row is still there even though the save question was answered No: dropping the changes
    // is expected only once a new Setup actually takes over.
    QCOMPARE(session.tFiles().rowCount(), 1);

    // Yes to the question: a fresh Setup named Site, nothing written yet.
    prompts.expectMessage(MessageIcon::Question, unsaved, Answer::No);
    prompts.expectNewSetupName({"Site"});
    prompts.expectMessage(MessageIcon::Warning,
                          "\"Site.wfs\" file already exists. Do you want to overwrite this file ?", Answer::Yes);
    // A new Setup is expected to apply ascending order exactly once, reported as false.
    QSignalSpy sort(&session, &wf::Session::sortDirectionApplied);
    session.newSetup();
    QCOMPARE(session.caption(), QStringLiteral("Wrenfold - Site"));
    QCOMPARE(session.tFiles().rowCount(), 0);
    QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("Files.html"));
    QCOMPARE(sort.count(), 1);
    QCOMPARE(sort.at(0).at(0).toBool(), false);
    // Answering Yes to overwrite writes nothing yet: Site.wfs still holds the bytes captured
    // before.
    QCOMPARE(testfiles::readBytes(dir.filePath("Site.wfs")), siteFile);

    // A name of blanks or with a full stop is taken as typed.
    prompts.expectNewSetupName({"My.Site"});
    session.newSetup();
    QCOMPARE(session.currentSetupName(), QStringLiteral("My.Site"));
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::newSetupRefusesPaths()
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    // Each name holds a path part and is refused with an error. After the third the list is used
    // up and the Setup in force is unchanged.
    prompts.expectNewSetupName({"../outside", "a\\b", ".."});
    for (int i = 0; i < 3; ++i)
        prompts.expectAnyMessage(MessageIcon::Error);
    session.newSetup();
    QCOMPARE(session.currentSetupName(), QStringLiteral("WFDefault"));
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::openSetupFromAnotherFolder()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // Site.old in the other folder has 5 items. In the program folder, Other's 2 items are renamed
    // to Site.old.wfi, so the row count shows which items file was read.
    writeSetup(elsewhere.path(), QStringLiteral("Site.old"), 5); // its items stay there
    writeSetup(dir.path(), QStringLiteral("Other"), 2);
    QFile::rename(dir.filePath("Other.wfi"), dir.filePath("Site.old.wfi"));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    prompts.expectOpen(elsewhere.filePath("Site.old.wfs"));
    session.openSetup();
    QCOMPARE(session.caption(), QStringLiteral("Wrenfold - Site.old"));
    QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("Site.old.html"));
    // Items are looked up by Setup name in the program folder, not beside the chosen .wfs.
    QCOMPARE(session.tFiles().rowCount(), 2); // from the ProgramFolder
    // Prompt 0 is the open dialog: it filters on .wfs files and starts in the program folder.
    QCOMPARE(prompts.shown().at(0).options.filter, QStringLiteral("Settings Files (*.wfs)"));
    QCOMPARE(prompts.shown().at(0).options.folder, session.programFolder());

    // No items file of that name in the ProgramFolder: the list is empty.
    QFile::remove(dir.filePath("Site.old.wfi"));
    prompts.expectOpen(elsewhere.filePath("Site.old.wfs"));
    session.openSetup();
    QCOMPARE(session.tFiles().rowCount(), 0);
    QVERIFY(prompts.verifyAllUsed());
}

// A chosen setup file that does not exist: the settings in force stay, the
// name is taken, and the items change only when an items file of that name
// is in the ProgramFolder.
void TestSession::openOfANameWithoutFiles()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("Site"), 1);
    writeSetup(dir.path(), QStringLiteral("Listed"), 3);
    QFile::remove(dir.filePath("Listed.wfs"));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    // Queued before startUp, which shows no prompts itself, so the first openSetup consumes it.
    prompts.expectOpen(dir.filePath("Site.wfs"));
    session.startUp();
    session.openSetup();
    QCOMPARE(session.tFiles().rowCount(), 1);

    // Nope.wfs does not exist. The name changes, but Site's settings and its single item (Site0)
    // stay in force.
    prompts.expectOpen(dir.filePath("Nope.wfs"));
    session.openSetup();
    QCOMPARE(session.currentSetupName(), QStringLiteral("Nope"));
    QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("Site.html"));
    QCOMPARE(session.tFiles().rowCount(), 1);
    QCOMPARE(session.tFiles().text(u"Title"), QStringLiteral("Site0"));

    // Listed has only its items file left, so the items change to its 3 while the settings stay
    // Site's.
    prompts.expectOpen(dir.filePath("Listed.wfs"));
    session.openSetup();
    QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("Site.html"));
    QCOMPARE(session.tFiles().rowCount(), 3);
    QVERIFY(prompts.verifyAllUsed());
}

// New and Open with changes the Setup's files do not hold: Yes writes them
// first, No drops them, Cancel keeps the Setup in force as it is.
void TestSession::unsavedChangesAreAskedAbout_data()
{
    // switched: whether the open goes ahead. written: whether the current Setup's files are
    // rewritten first.
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<bool>("written");
    QTest::newRow("Yes") << Answer::Yes << true << true;
    QTest::newRow("No") << Answer::No << true << false;
    QTest::newRow("Cancel") << Answer::Cancel << false << false;
}

void TestSession::unsavedChangesAreAskedAbout()
{
    QFETCH(Answer, answer);
    QFETCH(bool, switched);
    QFETCH(bool, written);
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 1);
    writeSetup(dir.path(), QStringLiteral("Other"), 2);
    // Captured so the test can tell afterwards whether the Yes answer rewrote the items file.
    const QByteArray itemsBefore = testfiles::readBytes(dir.filePath("WFDefault.wfi"));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();

    // Nothing edited: no question.
    prompts.expectOpen(dir.filePath("WFDefault.wfs"));
    session.openSetup();
    QVERIFY(!session.hasUnsavedChanges());

    // A value typed and not yet posted counts, as does an item added.
    session.tFiles().insert();
    session.tFiles().setText(u"Title", QStringLiteral("new item"));
    session.tFiles().post();
    // The settings row is left in edit mode without post, so the URL is a pending value.
    session.tSettings().edit();
    session.tSettings().setText(u"URL", QStringLiteral("http://typed.example/"));
    QVERIFY(session.hasUnsavedChanges());

    prompts.expectMessage(MessageIcon::Question, "Save the changes to Setup WFDefault?", answer);
    // On Cancel no open dialog is queued: the save question comes before the file dialog, and
    // Cancel ends the command.
    if (switched)
        prompts.expectOpen(dir.filePath("Other.wfs"));
    session.openSetup();
    QCOMPARE(session.currentSetupName(), switched ? QStringLiteral("Other") : QStringLiteral("WFDefault"));
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfi")) != itemsBefore, written);
    // Only Yes writes the pending URL into the .wfs, so saving is expected to post the unposted
    // edit first.
    QCOMPARE(testfiles::readBytes(dir.filePath("WFDefault.wfs")).contains("typed.example"), written);
    if (!switched) {
        // Cancel keeps both rows (the 1 loaded plus the 1 added) and leaves the Setup still marked
        // unsaved.
        QCOMPARE(session.tFiles().rowCount(), 2);
        QVERIFY(session.hasUnsavedChanges());
    } else {
        QVERIFY(!session.hasUnsavedChanges());
    }
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::openItemsFileChangesNothing()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 2);
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    // Choosing the items file instead of a .wfs is refused with an error and changes nothing.
    prompts.expectOpen(dir.filePath("WFDefault.wfi"));
    prompts.expectMessage(MessageIcon::Error, "The chosen file does not contain Wrenfold settings");
    session.openSetup();
    QCOMPARE(session.currentSetupName(), QStringLiteral("WFDefault"));
    QCOMPARE(session.tFiles().rowCount(), 2);
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::openWithUnreadableItemsChangesNothing()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 2);
    writeSetup(dir.path(), QStringLiteral("Broken"), 1);
    // Full holds 'maybe', which is not a boolean, so Broken's items cannot be read.
    QVERIFY(testfiles::writeBytes(dir.filePath("Broken.wfi"),
                                  kDeclaration + "<Links><Link><Full>maybe</Full></Link></Links>"));
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    prompts.expectOpen(dir.filePath("Broken.wfs"));
    prompts.expectAnyMessage(MessageIcon::Error);
    // runCommand is expected to return false for a failing command and to report its error through
    // the prompts. That report is prompt 1, after the open dialog at 0.
    QVERIFY(!wf::runCommand(prompts, [&] { session.openSetup(); }));
    QVERIFY(prompts.verifyAllUsed());
    QVERIFY(prompts.shown().at(1).text.contains("'maybe' is not a valid boolean value for field 'Full'"));
    // The failed open leaves WFDefault's name, settings and 2 items all in force.
    QCOMPARE(session.currentSetupName(), QStringLiteral("WFDefault"));
    QCOMPARE(session.tSettings().text(u"Filename"), QStringLiteral("WFDefault.html"));
    QCOMPARE(session.tFiles().rowCount(), 2);
}

void TestSession::saveAndSaveAs()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    session.tSettings().edit();
    session.tSettings().setText(u"Filename", QStringLiteral("typed.html")); // pending until Save posts it
    // The confirmation of a successful save is a Warning-icon message naming the Setup.
    prompts.expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    session.saveSetup();
    QVERIFY(testfiles::readBytes(dir.filePath("WFDefault.wfs")).contains("<FileName>typed.html</FileName>"));
    QVERIFY(QFileInfo::exists(dir.filePath("WFDefault.wfi")));

    prompts.expectSave(elsewhere.filePath("Other.wfs"));
    prompts.expectMessage(MessageIcon::Warning, "Settings file \"Other\" saved successfully.");
    session.saveSetupAs();
    // Prompt 1 is the Save As dialog (prompt 0 was the first save's message), and it proposes the
    // current Setup's file name.
    QCOMPARE(prompts.shown().at(1).options.proposedName, QStringLiteral("WFDefault.wfs"));
    QCOMPARE(session.caption(), QStringLiteral("Wrenfold - Other"));
    QVERIFY(QFileInfo::exists(dir.filePath("Other.wfs")));
    QVERIFY(QFileInfo::exists(dir.filePath("Other.wfi")));
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("Other.wfs")));

    // An empty path stands for a cancelled dialog: the name stays Other and no message follows.
    prompts.expectSave(QString()); // cancelled
    session.saveSetupAs();
    QCOMPARE(session.caption(), QStringLiteral("Wrenfold - Other"));
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::sortDirectionIsStored()
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    auto first = std::make_unique<wf::Session>(dir.path(), prompts);
    wf::Session &session = *first;
    session.startUp();
    // Orders 1, 3 and 2 are posted in that order, so the last one posted, Order 2, is current.
    for (int order : {1, 3, 2}) {
        session.tFiles().insert();
        session.tFiles().setInteger(u"Order", order);
        session.tFiles().post();
    }
    // Switching to descending order gives 3, 2, 1 while keeping the same item current.
    session.setSortDescending(true);
    QCOMPARE(session.tFiles().integer(u"Order"), 2); // the current item stays current
    session.tFiles().first();
    QCOMPARE(session.tFiles().integer(u"Order"), 3);
    QCOMPARE(session.tSettings().yesNo(u"SortDescend"), true);
    // The sort flag is written into the settings and posted, leaving the table back in Browse
    // state.
    QCOMPARE(session.tSettings().state(), wf::DataTable::State::Browse);

    // The next start-up has the same order, whether the window read the
    // items ahead (in ascending order) or not; equal orders keep theirs.
    session.tFiles().insert();
    session.tFiles().setInteger(u"Order", 2);
    session.tFiles().setText(u"Title", QStringLiteral("second 2"));
    session.tFiles().post();
    // Walks from the first row to the end and lists each row as its Order followed by its Title. A
    // missing Order reads as -1, and the first three titles are empty.
    const auto orderOf = [](wf::DataTable &items) {
        QStringList order;
        for (items.first(); !items.atEnd(); items.next())
            order << QString::number(items.integer(u"Order").value_or(-1)) + items.text(u"Title");
        return order;
    };
    session.closeDown();
    // Destroying the Session lets go of WFDefault's lock, so the next Sessions can open it.
    first.reset(); // and so lets the Setup go
    for (const bool prefetch : {false, true}) {
        wf::Session again(dir.path(), prompts);
        if (prefetch)
            again.prefetchStartUpItems();
        QVERIFY(again.startUp());
        awaitItems(again);
        // The two items with Order 2 keep their insertion order under descending sort: the
        // untitled one comes first, then "second 2".
        QCOMPARE(orderOf(again.tFiles()), (QStringList{"3", "2", "2second 2", "1"}));
    }
}

// What another Wrenfold in this test process is shown as.
QString inUseBy(const QString &setup)
{
    // All Sessions here run in one process, so the expected holder is this executable's file name,
    // process id and host name.
    return QStringLiteral("The Setup \"%1\" is in use by %2 (process %3 on %4). Only one Wrenfold at a time can "
                          "work on a Setup: try again once that one has ended")
        .arg(setup, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
             QString::number(QCoreApplication::applicationPid()), QSysInfo::machineHostName());
}

// Each Session holds the lock of its Setup: another one passes over that
// Setup at start-up (or, when every Setup it could open is in use, opens
// none and writes nothing on close), and cannot open, create or save as it.
// Opening another Setup moves the lock; a Session that ends lets it go.
void TestSession::setupInUseIsNotOpened()
{
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("Site"), 2);
    writeSetup(dir.path(), QStringLiteral("Other"), 1);
    // Kept so the test can check later that the third Session did not rewrite the .wfa.
    const QByteArray lastRun =
        appSettings("<LocalSettings><Application><LastFile>Site</LastFile></Application></LocalSettings>");
    QVERIFY(testfiles::writeBytes(dir.filePath("Wrenfold.wfa"), lastRun));
    ScriptedPrompts prompts;
    wf::Session first(dir.path(), prompts);
    QVERIFY(first.startUp());
    QCOMPARE(first.currentSetupName(), QStringLiteral("Site"));
    // The lock is a file named after the Setup, created in the program folder.
    QVERIFY(QFileInfo::exists(dir.filePath("Site.lock")));

    prompts.expectMessage(MessageIcon::Error, inUseBy("Site") + ".");
    wf::Session second(dir.path(), prompts);
    // The second Session shows the in-use error and falls back to WFDefault. startUp returns false
    // because an error was shown, yet a Setup is still open.
    QVERIFY(!second.startUp());
    QVERIFY(second.hasSetup());
    QCOMPARE(second.currentSetupName(), QStringLiteral("WFDefault"));

    // Neither Setup is free: the third opens none and writes nothing.
    prompts.expectMessage(MessageIcon::Error, inUseBy("Site") + ".");
    prompts.expectMessage(MessageIcon::Error, inUseBy("WFDefault") + ".");
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    {
        wf::Session third(dir.path(), prompts);
        QVERIFY(!third.startUp());
        QVERIFY(!third.hasSetup());
        third.closeDown();
    }
    // The third Session's close created no file, removed none, and left the .wfa as it was.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    QCOMPARE(testfiles::readBytes(dir.filePath("Wrenfold.wfa")), lastRun);
    QVERIFY(QFileInfo::exists(dir.filePath("WFDefault.lock"))); // the second's own

    // Open, New and Save As refuse the Setup in use and leave all as it was.
    prompts.expectOpen(dir.filePath("Site.wfs"));
    prompts.expectMessage(MessageIcon::Error, inUseBy("Site") + ".");
    prompts.expectNewSetupName({"Site"});
    prompts.expectMessage(MessageIcon::Warning,
                          "\"Site.wfs\" file already exists. Do you want to overwrite this file ?", Answer::Yes);
    prompts.expectMessage(MessageIcon::Error, inUseBy("Site") + ".");
    prompts.expectSave(dir.filePath("Site.wfs"));
    prompts.expectMessage(MessageIcon::Error, inUseBy("Site") + ".");
    const QByteArray siteItems = testfiles::readBytes(dir.filePath("Site.wfi"));
    // One prompt queue serves all three commands in turn: the open dialog and its error, then the
    // name, overwrite Yes and error, then the save dialog and its error.
    for (const auto &command : {&wf::Session::openSetup, &wf::Session::newSetup, &wf::Session::saveSetupAs}) {
        QVERIFY(!wf::runCommand(prompts, [&] { (second.*command)(); }));
        QCOMPARE(second.currentSetupName(), QStringLiteral("WFDefault"));
        QCOMPARE(second.tFiles().rowCount(), 0);
    }
    // Answering Yes to the overwrite did not touch Site's items file while another Session held
    // Site.
    QCOMPARE(testfiles::readBytes(dir.filePath("Site.wfi")), siteItems);

    // The first moves on to Other: Site is free, Other is not.
    prompts.expectOpen(dir.filePath("Other.wfs"));
    first.openSetup();
    QCOMPARE(first.currentSetupName(), QStringLiteral("Other"));
    prompts.expectOpen(dir.filePath("Site.wfs"));
    second.openSetup();
    QCOMPARE(second.currentSetupName(), QStringLiteral("Site"));
    QCOMPARE(second.tFiles().rowCount(), 2);
    // Opening Site moved the second Session's lock, so WFDefault.lock is gone.
    QVERIFY(!QFileInfo::exists(dir.filePath("WFDefault.lock")));
    prompts.expectOpen(dir.filePath("Other.wfs"));
    prompts.expectMessage(MessageIcon::Error, inUseBy("Other") + ".");
    QVERIFY(!wf::runCommand(prompts, [&] { second.openSetup(); }));

    QVERIFY(prompts.verifyAllUsed());
}

// Another program changes the items file of the Setup in force: Save and the
// close steps ask before they replace it, and No keeps it as that program
// left it; with the CLI's --force it is replaced without asking. A file that
// was removed loses nothing and is written again without a question. Once
// written, the file is Wrenfold's own again: the next save asks nothing.
void TestSession::changedItemsFileIsNotSilentlyReplaced_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("onClose");
    // Holds a wf::Answer for the question's reply, -1 for a run with replacement forced, or -2
    // when no question is expected.
    QTest::addColumn<int>("answer"); // -1: --force, -2: no question
    QTest::newRow("changed, Save, No") << false << false << int(Answer::No);
    QTest::newRow("changed, Save, Yes") << false << false << int(Answer::Yes);
    QTest::newRow("changed, Save, --force") << false << false << -1;
    QTest::newRow("removed, Save") << true << false << -2;
    QTest::newRow("changed, close, No") << false << true << int(Answer::No);
    QTest::newRow("changed, close, Yes") << false << true << int(Answer::Yes);
}

void TestSession::changedItemsFileIsNotSilentlyReplaced()
{
    QFETCH(bool, removed);
    QFETCH(bool, onClose);
    QFETCH(int, answer);
    QTemporaryDir dir;
    writeSetup(dir.path(), QStringLiteral("WFDefault"), 2);
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    QVERIFY(session.startUp());
    // Forcing replacement is turned on only for the -1 row.
    session.setReplaceChangedItems(answer == -1);

    // The other program's items, written while Wrenfold holds its own.
    const QString items = dir.filePath("WFDefault.wfi");
    if (removed) {
        QVERIFY(QFile::remove(items));
    } else {
        QVERIFY(
            testfiles::writeBytes(items, kDeclaration + "<Links><Link><Title>added elsewhere</Title></Link></Links>"));
    }
    const QByteArray theirs = testfiles::readBytes(items);
    // Every row but No ends with the file replaced, including -1 (forced) and -2 (removed file).
    const bool replaced = answer != int(Answer::No);
    // Only rows with a real answer expect the question.
    if (answer >= 0)
        prompts.expectMessage(MessageIcon::Warning,
                              "The items file " + QDir::toNativeSeparators(items) +
                                  " was changed by another program after Wrenfold read it. Replace it with the items "
                                  "of this Setup as Wrenfold holds them?",
                              Answer(answer));
    if (replaced && !onClose)
        prompts.expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    if (onClose)
        session.closeDown();
    else
        QCOMPARE(session.saveSetup(), replaced);
    QVERIFY(prompts.verifyAllUsed());

    if (!replaced) {
        QCOMPARE(testfiles::readBytes(items), theirs);
        // A refused replacement leaves a line in the session log naming the file kept.
        QCOMPARE(session.lTrace().lines().last(),
                 "Items not saved: " + QDir::toNativeSeparators(items) + " stays as the other program left it");
        return;
    }
    // WFDefault1 is one of the items writeSetup created, so its presence shows the Session's own
    // list was written.
    QVERIFY(testfiles::readBytes(items).contains("<Title>WFDefault1</Title>"));
    if (onClose)
        return;
    // The file now holds what this Session wrote, so the second save is expected with no question,
    // only the confirmation.
    prompts.expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    QVERIFY(session.saveSetup());
    QVERIFY(prompts.verifyAllUsed());
}

void TestSession::riskyQuestionsDefaultToNo_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("send a page without list markers") << "The page holds no list markers. Send it anyway?";
    QTest::newRow("send a page never fetched here") << "was never fetched here with Get File";
    QTest::newRow("send a page another program changed")
        << "Files.html was changed by another program since Setup WFDefault last wrote it. Send it anyway?";
    QTest::newRow("send over a page changed on the server")
        << "The page on the server has changed since it was fetched. Send anyway?";
    QTest::newRow("restore a backup and send it") << "Replace the local page Files.html with the copy fetched on";
    QTest::newRow("replace an items file another program changed") << "was changed by another program";
    QTest::newRow("overwrite a Setup's file") << "file already exists. Do you want to overwrite this file ?";
    QTest::newRow("replace a file in the local folder") << "already holds a file named a-1.0.zip";
}

// Every question whose Yes replaces or sends something that cannot be taken
// back has No as its default button: Enter keeps things as they are. Each
// is asked once, answered No.
void TestSession::riskyQuestionsDefaultToNo()
{
    QFETCH(QString, question);
    // Kept for the whole test, alongside the FTP server the Session talks to.
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QByteArray page = "<html>\n<!-- LINKSTART -->\n<!-- LINKEND -->\n</html>\n";
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), page));
    SessionOnServer s(server.host());
    wf::Session &session = s.session;
    // Turned off so that each change check asks instead of sending anyway.
    session.setSendEvenIfChanged(false);
    ScriptedPrompts &prompts = s.prompts;
    // The data tag, not the question text, chooses which scenario runs below.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const auto expectTheQuestion = [&] { prompts.expectAnyMessage(MessageIcon::Warning, Answer::No); };

    if (tag.startsWith("send") || tag.startsWith("restore")) {
        QVERIFY(session.logOn());
        // Skipping the fetch for the "never fetched" row makes the Session ask about sending a
        // page it has never fetched.
        if (!tag.contains("never fetched"))
            session.getFile();
        // Changing the server's copy after the fetch triggers the question about the page on the
        // server.
        if (tag.contains("changed on the server"))
            QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), page + "their change\n"));
        // The page without markers is used only for the markers row. The other rows keep the
        // marked page.
        const QByteArray local = tag.contains("markers") ? "no list" : page;
        if (tag.contains("another program"))
            QVERIFY(testfiles::writeBytes(s.local("Files.html"), local + "edited by hand\n"));
        else
            QVERIFY(s.writePage(local));
        if (tag.startsWith("restore")) {
            // Picks the first entry offered, then answers the replace question No, so nothing is
            // restored.
            prompts.expectChoice(0);
            prompts.expectAnyMessage(MessageIcon::Question, Answer::No);
            QVERIFY(!session.restorePage());
        } else {
            expectTheQuestion();
            QVERIFY(!session.sendFile());
        }
        session.logOff();
    } else if (tag.contains("items file")) {
        // The first save writes the items file, so the rewrite that follows counts as another
        // program's change.
        prompts.expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        QVERIFY(session.saveSetup());
        QVERIFY(testfiles::writeBytes(s.local("WFDefault.wfi"), kDeclaration + "<Links></Links>"));
        expectTheQuestion();
        QVERIFY(!session.saveSetup());
    } else if (tag.contains("Setup's file")) {
        // An empty Site.wfs is enough to make the name Site trigger the overwrite question.
        QVERIFY(testfiles::writeBytes(s.local("Site.wfs"), QByteArray()));
        expectTheQuestion();
        QVERIFY(!session.acceptNewSetupName("Site"));
    } else {
        // The same file name exists both in the local Files folder and in another folder, so
        // adding the other one asks whether to replace the local copy.
        const QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(s.local("Files")));
        QVERIFY(testfiles::writeBytes(s.local("Files/a-1.0.zip"), "old"));
        QVERIFY(testfiles::writeBytes(elsewhere.filePath("a-1.0.zip"), "new"));
        prompts.expectConfirmRows(true);
        expectTheQuestion();
        // With No, no item is added and the local file keeps its old contents.
        QCOMPARE(session.addItems({elsewhere.filePath("a-1.0.zip")}), 0);
        QCOMPARE(testfiles::readBytes(s.local("Files/a-1.0.zip")), QByteArray("old"));
    }

    QVERIFY(prompts.verifyAllUsed());
    // In every scenario the risky question is the last prompt shown, and it must offer Yes and No
    // with No as the default.
    const ScriptedPrompts::Prompt &asked = prompts.shown().constLast();
    QVERIFY2(asked.text.contains(question), qPrintable(asked.text));
    QCOMPARE(asked.buttons, wf::MessageButtons::YesNo);
    QCOMPARE(asked.defaultAnswer, Answer::No);
}

void TestSession::publishAsksToUploadMissingFiles_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("No: not published") << false;
    QTest::newRow("Yes: uploaded, then published") << true;
}

// Publish looks in the upload folder for the files of the local folder that
// the page links to; two missing there are asked about (No the default),
// a link to another site and a file the local folder lacks are not looked for.
void TestSession::publishAsksToUploadMissingFiles()
{
    QFETCH(bool, upload);
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QByteArray page = "<html>\n<!-- LINKSTART -->\n<!-- LINKEND -->\n</html>\n";
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), page));
    // The upload folder on the server holds only there.zip.
    QVERIFY(QDir(server.filePath(QString())).mkpath("files"));
    QVERIFY(testfiles::writeBytes(server.filePath("files/there.zip"), "abc"));
    SessionOnServer s(server.host());
    wf::Session &session = s.session;
    // Points the Setup's upload folder at "files".
    s.set(u"Directory", "files");
    QVERIFY(QDir(s.local(QString())).mkpath("Files"));
    // The local Files folder holds three files. elsewhere.zip is not among them.
    for (const char *name : {"there.zip", "one.zip", "two.zip"})
        QVERIFY(testfiles::writeBytes(s.local(QStringLiteral("Files/") + QLatin1String(name)), name));
    wf::DataTable &items = session.tFiles();
    int order = 0;
    // Five items: three in the local folder, one the local folder lacks, and one full web link,
    // marked Full because it starts with https.
    for (const char *name : {"there.zip", "one.zip", "two.zip", "elsewhere.zip", "https://example.com/x.zip"}) {
        items.insert();
        items.setInteger(u"Order", ++order);
        items.setText(u"Title", QString::fromLatin1(name));
        items.setText(u"FileName", QString::fromLatin1(name));
        items.setYesNo(u"Full", QByteArray(name).startsWith("https"));
        items.post();
    }
    // Only one.zip and two.zip are missing on the server and present locally, so only those two
    // are listed in the question.
    const QString question = "Upload the 2 missing files now, then publish?\n\none.zip\ntwo.zip";
    s.prompts.expectMessage(MessageIcon::Question, question, upload ? Answer::Yes : Answer::No);
    if (upload) {
        QVERIFY(session.publish());
        QCOMPARE(testfiles::readBytes(server.filePath("files/one.zip")), QByteArray("one.zip"));
        QCOMPARE(testfiles::readBytes(server.filePath("files/two.zip")), QByteArray("two.zip"));
        QVERIFY(testfiles::readBytes(server.filePath("Files.html")).contains("two.zip"));
    } else {
        // errorOf captures the error publish raises. With No, nothing is uploaded and the server's
        // page keeps its original bytes.
        QCOMPARE(errorOf([&] { session.publish(); }),
                 "Not published: the page would link to 2 files not on the server: one.zip, two.zip");
        QVERIFY(!QFileInfo::exists(server.filePath("files/one.zip")));
        QCOMPARE(testfiles::readBytes(server.filePath("Files.html")), page);
    }
    // In both rows, the file the local folder lacks is never uploaded.
    QVERIFY(!QFileInfo::exists(server.filePath("files/elsewhere.zip")));
    QVERIFY(s.prompts.verifyAllUsed());
    const auto &shown = s.prompts.shown();
    // The first prompt shown is the upload question, and its default is No.
    QCOMPARE(shown.first().defaultAnswer, Answer::No);
}

// Runs the suite under a QCoreApplication with no GUI, which still supplies the event loop that
// processEvents and QSignalSpy::wait rely on.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
