/*
 * Tests the Upload Files tab of the main window against an FTP test server. It covers sending the
 * files selected in the local list, a send with nothing selected, an upload the server cuts off, a
 * failed log-on, saving both status logs, choosing the local folder, the list following that
 * folder, and the tab's layout. UploadWindow builds a shown window whose Setup points at the
 * shared server and whose Files folder holds kLocalFiles, opens the tab and waits for the list to
 * show those files. The tests then press buttons found by object name and compare the Session's
 * logs line by line. The two tests that send to m_server each take a new, empty server folder from
 * newServerFolder, so their uploads and listings stay apart.
 */
#include "app/Session.h"
#include "app/ui/TfmMain.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"
#include "upload/ui/LocalFileList.h"
#include "upload/ui/UploadTab.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "TestErrors.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "TransferLines.h"

#include <QAction>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTabWidget>
#include <QTest>

#include <memory>

using testfiles::readBytes;
using testfiles::writeBytes;
using wf::MessageIcon;

namespace {

// The files of the local folder in the tests, with their sizes.
const QList<QPair<QString, int>> kLocalFiles = {
    {"a.zip", 30}, {"b.zip", 10}, {"c.zip", 50}, {"d.zip", 20}, {"e.zip", 40}};

// The main window on the Upload Files tab, its Setup pointing at the test
// server and its local folder holding kLocalFiles.
struct UploadWindow : TestWindow
{
    // Null until the constructor has built the tabs and found the list.
    wf::LocalFileList *list = nullptr;

    // The password can be given so that logOnFailure can point the Setup at a wrong one; the
    // temporary folder comes from TestWindow's default.
    UploadWindow(const FtpTestServer &server, const QString &password = FtpTestServer::kPassword)
    {
        pointAt(server.host(), FtpTestServer::kUser, password);
        // Each file is its size in bytes of its first letter, so a.zip holds 30 'a's. The sizes
        // all differ, so sorting by size gives one fixed order.
        for (const auto &[name, size] : kLocalFiles)
            QVERIFY(writeBytes(localFile(name), QByteArray(size, name.at(0).toLatin1())));
        // find builds every lazy tab first, so the tab and its list exist before open brings the
        // tab to the front.
        open(find<wf::UploadTab>("tsUpLoad"));
        list = find<wf::LocalFileList>("lvLocalFiles");
        QVERIFY(list);
        // The list fills only after events run, so the count is polled for up to kEventWaitMs.
        QTRY_COMPARE_WITH_TIMEOUT(shownNames().size(), kLocalFiles.size(), kEventWaitMs);
    }

    // The Files folder under the temporary folder, which the Setup's local folder names at first
    // (folderBox checks the box shows it).
    QString localFile(const QString &name) const { return dir.filePath("Files/" + name); }

    // A click on a button found by object name on any tab.
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }

    // The names in the file list, top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        // Rows are counted under the list's root index, the shown folder, not at the top of the
        // model.
        const QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
            names << model->index(row, 0, list->rootIndex()).data().toString();
        return names;
    }

    void clickFile(const QString &name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The index is found by full path. It is invalid while the model has not yet loaded that
        // file, and the check then fails with the name.
        const QModelIndex index = list->fileModel()->index(list->folder() + "/" + name);
        QVERIFY2(index.isValid(), qPrintable(name));
        // A real click at the centre of the file's row, so Ctrl and Shift select just as a user's
        // click would.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
    }
};

// The names of the STOR commands in the trace, in the order sent; these are the temporary part
// names.
QStringList storedNames(const wf::SessionLog &log)
{
    return log.lines().filter(QRegularExpression("^CLIENT: STOR ")).replaceInStrings("CLIENT: STOR ", "");
}

} // namespace

class TestUploadTab : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    // One server for the whole class, started in initTestCase.
    FtpTestServer m_server;
    int m_uploadFolders = 0;

    // A new, empty folder on the server, named as the user would type it.
    QString newServerFolder()
    {
        // Folders up1, up2 and so on; if one cannot be made, qFatal ends the run.
        const QString name = QStringLiteral("up%1").arg(++m_uploadFolders);
        if (!QDir(m_server.filePath(QString())).mkpath(name))
            qFatal("cannot create the server folder %s", qPrintable(name));
        return name;
    }

private slots:
    void initTestCase();
    void sendsTheSelectedFilesInListOrder_data();
    void sendsTheSelectedFilesInListOrder();
    void sendWithoutSelection();
    void interruptedUploadKeepsTheEarlierFile();
    void logOnFailure();
    void saveOnThisTab();
    void folderBox();
    void listFollowsTheFolder();
    void layout();
};

void TestUploadTab::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
}

void TestUploadTab::sendsTheSelectedFilesInListOrder_data()
{
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<Qt::SortOrder>("sortOrder");
    QTest::addColumn<QStringList>("shown");
    // A click is a file name, optionally after "ctrl" or "shift" and a space.
    QTest::addColumn<QStringList>("clicks"); // "name", "ctrl name" or "shift name"
    QTest::addColumn<QStringList>("sent");

    const QStringList byName = {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"};
    // Clicks on e, then a and c with Ctrl, select three files; they are sent in the list's order
    // a, c, e, not the order they were clicked.
    QTest::newRow("ctrl-click, by name") << 0 << Qt::AscendingOrder << byName
                                         << QStringList{"e.zip", "ctrl a.zip", "ctrl c.zip"}
                                         << QStringList{"a.zip", "c.zip", "e.zip"};
    // Shift-click from b to d selects the range b, c, d.
    QTest::newRow("shift-click, by name") << 0 << Qt::AscendingOrder << byName << QStringList{"b.zip", "shift d.zip"}
                                          << QStringList{"b.zip", "c.zip", "d.zip"};
    // By size, largest first: c 50, e 40, a 30, d 20, b 10. Clicking b, then c and a with Ctrl,
    // sends c, a, b.
    QTest::newRow("ctrl-click, largest first")
        << 1 << Qt::DescendingOrder << QStringList{"c.zip", "e.zip", "a.zip", "d.zip", "b.zip"}
        << QStringList{"b.zip", "ctrl c.zip", "ctrl a.zip"} << QStringList{"c.zip", "a.zip", "b.zip"};
}

void TestUploadTab::sendsTheSelectedFilesInListOrder()
{
    QFETCH(int, sortColumn);
    QFETCH(Qt::SortOrder, sortOrder);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, sent);

    UploadWindow w(m_server);
    const QString folder = newServerFolder();
    // The server folder is typed into the box before the log-on, and the CWD line shows the log-on
    // went into it.
    auto *filesDir = w.find<QLineEdit>("edtFilesDir");
    filesDir->selectAll();
    QTest::keyClicks(filesDir, folder);
    w.click("btnSLogon");
    QVERIFY(w.session.lFTPTrace().lines().contains("CLIENT: CWD " + folder));

    w.list->sortByColumn(sortColumn, sortOrder);
    QTRY_COMPARE_WITH_TIMEOUT(w.shownNames(), shown, kEventWaitMs);
    for (const QString &click : clicks) {
        const QStringList parts = click.split(' ');
        // One word means a plain click; otherwise the first word picks Ctrl or Shift.
        const Qt::KeyboardModifiers modifiers = parts.size() == 1         ? Qt::NoModifier
                                                : parts.first() == "ctrl" ? Qt::ControlModifier
                                                                          : Qt::ShiftModifier;
        w.clickFile(parts.last(), modifiers);
    }
    w.click("btnSendFiles");

    // The server's entry list comes sorted by name, so it is compared with the sent names sorted.
    QStringList sortedSent = sent;
    sortedSent.sort();
    QCOMPARE(QDir(m_server.filePath(folder)).entryList(QDir::Files), sortedSent);
    // Each under a temporary name first, renamed once its size is checked.
    QStringList stored;
    QStringList expected;
    for (const QString &name : sent) {
        // For a.zip of 30 bytes the expected lines read "Sending a.zip as .a.zip.*.wrenfold-part",
        // the transfer of 30 Bytes, the size on the server as sent, and "Renamed
        // .a.zip.*.wrenfold-part to a.zip".
        const qsizetype size = readBytes(w.localFile(name)).size();
        QCOMPARE(readBytes(m_server.filePath(folder + "/" + name)), readBytes(w.localFile(name)));
        const QString part = "." + name + ".*.wrenfold-part";
        stored << part;
        expected << "Sending " + name + " as " + part << "TRANSFER BEGIN."
                 << QStringLiteral("TRANSFER: %1 Bytes").arg(size) << "TRANSFER END."
                 << QStringLiteral("Size on the server: %1 Bytes, as sent").arg(size)
                 << "Renamed " + part + " to " + name;
    }
    QCOMPARE(withPartNamesMasked(storedNames(w.session.lFTPTrace())), stored);
    QCOMPARE(withPartNamesMasked(transferLines(w.session.lFTPTrace())), expected);
    // "Finished upload" stays on the Main tab; the summary after it names the
    // files in the order sent.
    const QStringList main = w.session.lTrace().lines();
    // The next-to-last line of the Main log is "Finished upload", and the last is the summary
    // naming the three files in the order they were sent.
    QCOMPARE(main.at(main.size() - 2), QStringLiteral("Finished upload"));
    QVERIFY2(main.last().startsWith(QStringLiteral("INFO: Uploaded 3 files (%1): ").arg(sent.join(", "))),
             qPrintable(main.last()));
    // The list view shows the Session's model itself.
    QCOMPARE(w.find<QListView>("lbSentFiles")->model(), &w.session.lbSentFiles());
    // Only the contents of the listing are compared, sorted, not its order.
    QStringList listed = w.session.lbSentFiles().stringList();
    listed.sort();
    QCOMPARE(listed, sortedSent);
    w.click("btnSLogoff");
    QVERIFY(w.session.lFTPTrace().lines().contains("CLIENT: QUIT"));
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestUploadTab::sendWithoutSelection()
{
    UploadWindow w(m_server);
    const QString folder = newServerFolder();
    // The folder is put into the Setup directly rather than typed into the box.
    w.session.tSettings().edit();
    w.session.tSettings().setText(u"Directory", folder);
    w.click("btnSLogon");
    QVERIFY(w.session.lbSentFiles().stringList().isEmpty());

    // Put there by someone else after the log-on: the refreshed listing shows it.
    QVERIFY(writeBytes(m_server.filePath(folder + "/late.txt"), "late"));
    w.click("btnSendFiles");
    QCOMPARE(storedNames(w.session.lFTPTrace()), QStringList());
    QCOMPARE(w.session.lbSentFiles().stringList(), QStringList{"late.txt"});
    // "Finished upload" goes to the Main log only.
    QCOMPARE(w.session.lTrace().lines().last(), QStringLiteral("Finished upload"));
    QVERIFY(!w.session.lFTPTrace().lines().contains("Finished upload"));
    QCOMPARE(QDir(m_server.filePath(folder)).entryList(QDir::Files), QStringList{"late.txt"});
    w.click("btnSLogoff");
}

// An upload that breaks off halfway leaves the earlier file on the server
// whole, and nothing of the new one beside it.
void TestUploadTab::interruptedUploadKeepsTheEarlierFile()
{
    FtpTestServer dropping;
    // This server drops an upload after 65536 bytes. The new app.zip is 200 KiB, so the drop falls
    // inside it, while the old file of 100 KiB stays whole.
    QVERIFY2(dropping.start({"--drop-upload-after", "65536"}), qPrintable(dropping.errorString()));
    const QByteArray earlier(100 * 1024, 'e');
    QVERIFY(writeBytes(dropping.filePath("app.zip"), earlier));
    SessionOnServer s(dropping.host());
    // With no Directory, the send goes to the folder that dropping.filePath(QString()) names
    // below.
    s.set(u"Directory", QString());
    QVERIFY(QDir().mkpath(s.local("Files")));
    QVERIFY(writeBytes(s.local("Files/app.zip"), QByteArray(200 * 1024, 'n')));
    QVERIFY(s.session.uploadLogOn());

    // The send must end in an error, whose text must not be empty.
    const QString error = errorOf([&] { s.session.sendFiles({"app.zip"}); });

    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(dropping.filePath("app.zip")), earlier);
    // QDir::Hidden lists names starting with ".", so a part file left behind would show up here.
    QCOMPARE(QDir(dropping.filePath(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{"app.zip"});
    const QStringList lines = withPartNamesMasked(transferLines(s.session.lFTPTrace()));
    // The trail tells that the part file was deleted and that the file on the server is unchanged;
    // the Main log has no "Finished upload".
    QVERIFY2(lines.contains("Deleted .app.zip.*.wrenfold-part"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("app.zip on the server is unchanged"));
    QVERIFY(!s.session.lTrace().lines().contains("Finished upload"));
    s.session.uploadLogOff();
}

void TestUploadTab::logOnFailure()
{
    UploadWindow w(m_server, QStringLiteral("Wrong-Secret"));
    // Exactly one error message is expected from the failed log-on.
    w.prompts.expectAnyMessage(MessageIcon::Error);
    w.click("btnSLogon");
    QVERIFY(w.prompts.verifyAllUsed());

    // The Main log's last line is "EXCEPTION: " followed by the text shown in the message; mid(11)
    // drops that 11-character prefix.
    const QString failure = w.session.lTrace().lines().last();
    QVERIFY2(failure.startsWith("EXCEPTION: "), qPrintable(failure));
    QCOMPARE(w.prompts.shown().last().text, failure.mid(11));
    // The attempt's dialogue is in the upload list, the password left out.
    const QStringList trail = w.session.lFTPTrace().lines();
    // The USER command and the server's 530 reply are kept in the upload trail.
    QVERIFY(trail.contains("CLIENT: USER wren"));
    QVERIFY(!trail.filter(QRegularExpression("^SERVER: 530")).isEmpty());
    // No line holds the password and no PASS command is logged.
    for (const QString &line : trail)
        QVERIFY2(!line.contains("Wrong-Secret") && !line.startsWith("CLIENT: PASS"), qPrintable(line));
    // The exception line goes to the Main log only.
    QVERIFY(!trail.contains(failure));
    QCOMPARE(w.prompts.busyCount, 0);
}

void TestUploadTab::saveOnThisTab()
{
    UploadWindow w(m_server);
    // One line goes to the Main log and two to the upload log. Both buttons write Weblog.txt in
    // the program folder, each line followed by its index: "on the Main tab0".
    w.session.lTrace().addStatusLine("on the Main tab");
    w.session.lFTPTrace().addStatusLine("TRANSFER BEGIN.");
    w.session.lFTPTrace().addStatusLine("TRANSFER END.");
    const QString weblog = w.dir.filePath("Weblog.txt");

    w.window.mainTabs()->setCurrentIndex(0);
    w.click("btnLogSave");
    // The Main tab's save ends with a line holding two spaces and then that tab's one line.
    QVERIFY(readBytes(weblog).endsWith("\r\n  \r\non the Main tab0\r\n"));

    w.open(w.find<wf::UploadTab>("tsUpLoad"));
    w.click("btnFTPLogSave");
    const QByteArray saved = readBytes(weblog);
    // Four line ends are a header, the two-space line and the two transfer lines, so the second
    // save replaced the first file rather than adding to it.
    QVERIFY(saved.startsWith("Wrenfold Status Log - "));
    QVERIFY(saved.endsWith("\r\n  \r\nTRANSFER BEGIN.0\r\nTRANSFER END.1\r\n"));
    QCOMPARE(saved.count("\r\n"), 4);
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestUploadTab::folderBox()
{
    UploadWindow w(m_server);
    auto *box = w.find<QLineEdit>("edtLocalFiles");
    auto *choose = w.find<QAction>("actChooseLocalFolder");
    QVERIFY(box && choose);
    // The box shows the folder with native separators.
    const QString files = QDir::toNativeSeparators(w.dir.filePath("Files"));
    QCOMPARE(box->text(), files);
    const QString other = w.dir.filePath("Other");
    QVERIFY(QDir().mkpath(other));
    QVERIFY(writeBytes(other + "/only.txt", "x"));

    // Choosing another folder writes it back and the list shows its files.
    w.prompts.expectFolder(other);
    choose->trigger();
    QCOMPARE(w.prompts.shown().last().options.folder, files); // opened in the folder in force
    QCOMPARE(w.session.tSettings().text(u"LocalFileDirectory"), QDir::toNativeSeparators(other));
    QCOMPARE(box->text(), QDir::toNativeSeparators(other));
    QTRY_COMPARE_WITH_TIMEOUT(w.shownNames(), QStringList{"only.txt"}, kEventWaitMs);

    // Cancelled, or too long to be kept: the folder stays.
    w.prompts.expectFolder(QString());
    choose->trigger();
    // The folder's own name is 120 characters, so its full path is over 120 and is refused with
    // the error scripted next.
    const QString deep = w.dir.filePath(QString(120, 'd'));
    QVERIFY(QDir().mkpath(deep));
    w.prompts.expectFolder(deep);
    w.prompts.expectMessage(MessageIcon::Error,
                            QStringLiteral("The folder %1 cannot be used: a Setup keeps a local folder of at most "
                                           "120 characters.")
                                .arg(QDir::toNativeSeparators(deep)));
    choose->trigger();
    QCOMPARE(w.session.tSettings().text(u"LocalFileDirectory"), QDir::toNativeSeparators(other));
    QCOMPARE(w.shownNames(), QStringList{"only.txt"});

    // A typed folder that does not exist shows nothing, and nothing can be sent from it.
    box->selectAll();
    // Typing a folder that does not exist moves the list there, hides every row and leaves nothing
    // to select.
    QTest::keyClicks(box, w.dir.filePath("missing"));
    QCOMPARE(w.list->folder(), w.dir.filePath("missing"));
    for (int row = 0; row < w.list->model()->rowCount(); ++row)
        QVERIFY(w.list->isRowHidden(row, QModelIndex()));
    w.list->selectAll();
    QCOMPARE(w.list->selectedNames(), QStringList());

    // Another Setup in force brings its own folder (the one in force has
    // changes, which are not kept).
    w.prompts.expectMessage(MessageIcon::Question, QStringLiteral("Save the changes to Setup WFDefault?"),
                            wf::Answer::No);
    w.prompts.expectNewSetupName({"Fresh"});
    w.session.newSetup();
    QCOMPARE(box->text(), files);
    QTRY_COMPARE_WITH_TIMEOUT(w.shownNames().size(), kLocalFiles.size(), kEventWaitMs);
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestUploadTab::listFollowsTheFolder()
{
    UploadWindow w(m_server);
    // A subfolder, a new file and a removed file. The list follows each change after events run
    // and shows files only.
    QVERIFY(QDir().mkpath(w.localFile("sub")));
    QVERIFY(writeBytes(w.localFile("sub/inner.zip"), "x"));
    QVERIFY(writeBytes(w.localFile("f.zip"), "new"));
    QTRY_VERIFY_WITH_TIMEOUT(w.shownNames().contains("f.zip"), kEventWaitMs);
    QVERIFY(!w.shownNames().contains("sub")); // files only
    QVERIFY(QFile::remove(w.localFile("a.zip")));
    QTRY_VERIFY_WITH_TIMEOUT(!w.shownNames().contains("a.zip"), kEventWaitMs);
    // By name, with a.zip gone and f.zip added.
    QCOMPARE(w.shownNames(), (QStringList{"b.zip", "c.zip", "d.zip", "e.zip", "f.zip"}));

    // The details view: name with its extension, size, type, date modified.
    QStringList columns;
    for (int column = 0; column < w.list->model()->columnCount(); ++column)
        columns << w.list->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(columns, (QStringList{"Name", "Size", "Type", "Date Modified"}));
}

void TestUploadTab::layout()
{
    UploadWindow w(m_server);
    // Each widget's place in window coordinates, so that widgets with different parents can be
    // compared.
    const auto rectOf = [&](const char *name) {
        const QWidget *widget = w.find<QWidget>(name);
        return QRect(widget->mapTo(&w.window, QPoint(0, 0)), widget->size());
    };
    // Status list, local files, server files from left to right, and below
    // them the three buttons, left to right.
    QVERIFY(rectOf("lFTPTrace").right() < rectOf("lvLocalFiles").left());
    QVERIFY(rectOf("edtLocalFiles").bottom() < rectOf("lvLocalFiles").top());
    QVERIFY(rectOf("lvLocalFiles").right() < rectOf("lbSentFiles").left());
    QVERIFY(rectOf("edtFilesDir").bottom() < rectOf("lbSentFiles").top());
    QVERIFY(rectOf("btnFTPLogPrint").bottom() < rectOf("btnSLogon").top());
    QVERIFY(rectOf("btnSLogon").right() < rectOf("btnSendFiles").left());
    QVERIFY(rectOf("btnSendFiles").right() < rectOf("btnSLogoff").left());
    // Nothing is cut off in the window's first size.
    for (const char *name : {"lFTPTrace", "btnFTPLogPrint", "btnFTPLogSave", "edtLocalFiles", "lvLocalFiles",
                             "edtFilesDir", "lbSentFiles", "btnSLogon", "btnSendFiles", "btnSLogoff"}) {
        // In the window's first size each widget lies wholly inside it and is no narrower than its
        // minimum size hint.
        QVERIFY2(w.window.rect().contains(rectOf(name)), name);
        const QWidget *widget = w.find<QWidget>(name);
        QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), name);
    }
    QCOMPARE(w.find<QPushButton>("btnSendFiles")->toolTip(), QStringLiteral("Send the selected files to the server"));

    // The file list shows each file's size and date in full, beside as
    // much of its name as the list's width leaves.
    QVERIFY(writeBytes(w.localFile("a file with a rather long name.zip"), QByteArray(123456, 'x')));
    QTRY_COMPARE_WITH_TIMEOUT(w.shownNames().size(), kLocalFiles.size() + 1, kEventWaitMs);
    const QHeaderView *header = w.list->header();
    const QAbstractItemView *view = w.list; // the width its texts need, as any view tells it
    // Columns 1 (Size) and 3 (Date Modified) must be wide enough for their texts and end inside
    // the viewport.
    for (const int column : {1, 3}) {
        QTRY_VERIFY_WITH_TIMEOUT(header->sectionSize(column) >= view->sizeHintForColumn(column), kEventWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                                     w.list->viewport()->width(),
                                 kEventWaitMs);
    }
    // The name column keeps at least the width of "a file with".
    QVERIFY(header->sectionSize(0) >= w.list->fontMetrics().horizontalAdvance("a file with"));
}

QTEST_MAIN(TestUploadTab)
#include "tst_uploadtab.moc"
