#include "app/FirstStart.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/UserGuide.h"
#include "app/ui/AboutBox.h"
#include "app/ui/QtPrompts.h"
#include "app/ui/TfmMain.h"
#include "app/ui/TfmNewSetup.h"
#include "app/ui/TransferBar.h"
#include "items/ui/ItemGrid.h"
#include "items/ui/ItemsTab.h"
#include "log/PrintLayout.h"
#include "log/SessionLog.h"
#include "log/ui/StatusList.h"
#include "log/ui/StatusPrinter.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "page/LinkList.h"
#include "page/PageRecord.h"
#include "page/ui/ActionsPanel.h"
#include "page/ui/PageEditor.h"
#include "ui/LazyPage.h"
#include "ui/LogSplitter.h"
#include "upload/ui/UploadTab.h"

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "TestErrors.h"
#include "TestFiles.h"
#include "TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

using wf::MessageIcon;

namespace {

using Window = TestWindow;

// The server holds a page with an old list; the window is pointed at it
// with one item, Alpha, to publish.
void readyToPublish(Window &w, const FtpTestServer &server)
{
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"),
                                  "<html>\n<!-- LINKSTART -->\nold\n<!-- LINKEND -->\n</html>\n"));
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    w.session.tFiles().insert();
    w.session.tFiles().setInteger(u"Order", 1);
    w.session.tFiles().setText(u"Title", QStringLiteral("Alpha"));
    w.session.tFiles().post();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpAndClose();
    void closeThatCannotSaveAsks();
    void closesWhenEverySetupIsInUse();
    void typedSettingIsSaved();
    void tagToggleReachesTheList();
    void changeFileFromActionsTab();
    void changeFileMarksWhatChanged();
    void verifyAfterSendingIsKept();
    void restoreFromTheFileMenu();
    void helpWithoutTheGuide();
    void testThatCannotOpenTheAddressSaysSo();
    void saveSaysWhereTheLogWent();
    void actionsAreClockwise();
    void textsFitTheWindow();
    void hintRows();
    void newestLineStaysVisible();
    void statusListsWiden_data();
    void statusListsWiden();
    void statusListsRemembered_data();
    void statusListsRemembered();
    void firstStartHint();
    void printToPdf();
    void printHandsOverTheShownLog_data();
    void printHandsOverTheShownLog();
    void newSetupDialog();
    void riskyQuestionBoxDefaultsToNo();
    void closeDuringTransfer_data();
    void closeDuringTransfer();
    void commandsWaitForARunningOne();
    void publishRunsTheFiveSteps();
    void publishWhenThePageCannotBeShownAfterwards();
    void tabsOpenedLateShowTheSame();
    void windowShowsWhileTheItemsArrive();
    void progressBarFollowsATransfer();
    void progressStripNamesTheFileAndWaitsForTheServer();
    void transfersWaitForTheLogOn();
};

void TestMainWindow::startUpAndClose()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Wrenfold - WFDefault"));
    QCOMPARE(w.window.mainTabs()->currentIndex(), 0);
    QCOMPARE(w.window.notebookTabs()->tabText(w.window.notebookTabs()->currentIndex()), QStringLiteral("Actions"));
    QCOMPARE(w.window.size(), QSize(774, 500));
    w.window.close();
    QVERIFY(QFileInfo::exists(w.dir.filePath("Wrenfold.wfa")));
    QVERIFY(QFileInfo::exists(w.dir.filePath("WFDefault.wfs")));
    QVERIFY(QFileInfo::exists(w.dir.filePath("WFDefault.wfi")));
    QVERIFY(w.prompts.verifyAllUsed());
}

// A close step that cannot write (here a folder stands where the items file
// goes) is warned of, and the window stays open unless the user chooses to
// lose what was not saved.
void TestMainWindow::closeThatCannotSaveAsks()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir(w.dir.path()).mkpath("WFDefault.wfi/in the way"));
    const QString question = QStringLiteral(
        "Not everything could be saved (see the message before this one). Close anyway and lose what was not saved?");
    for (const wf::Answer answer : {wf::Answer::No, wf::Answer::Yes}) {
        w.prompts.expectAnyMessage(wf::MessageIcon::Warning);
        w.prompts.expectMessage(wf::MessageIcon::Warning, question, answer);
        w.window.close();
        QCOMPARE(w.window.isVisible(), answer == wf::Answer::No);
        // What was not saved is lost on Yes: Enter keeps the window open.
        QCOMPARE(w.prompts.shown().constLast().defaultAnswer, wf::Answer::No);
    }
    QVERIFY(w.prompts.verifyAllUsed());
}

// When every Setup it could open is in use by another Wrenfold, the window
// says so and closes, writing nothing.
void TestMainWindow::closesWhenEverySetupIsInUse()
{
    QTemporaryDir dir;
    QLockFile other(dir.filePath("WFDefault.lock"));
    other.setStaleLockTime(0);
    QVERIFY(other.tryLock(0));
    ScriptedPrompts prompts;
    prompts.expectAnyMessage(MessageIcon::Error);
    wf::Session session(dir.path(), prompts);
    wf::TfmMain window(session);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), kEventWaitMs);
    QVERIFY(prompts.verifyAllUsed());
    QVERIFY2(prompts.shownTexts().at(0).startsWith("The Setup \"WFDefault\" is in use by tst_mainwindow (process "),
             qPrintable(prompts.shownTexts().at(0)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"WFDefault.lock"});
}

void TestMainWindow::typedSettingIsSaved()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    auto *filename = w.find<QLineEdit>("edtFilename");
    QVERIFY(filename);
    QCOMPARE(filename->text(), QStringLiteral("Files.html"));
    filename->selectAll();
    QTest::keyClicks(filename, "index.html");
    QCOMPARE(w.session.tSettings().state(), wf::DataTable::State::Edit);
    w.prompts.expectMessage(MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    w.session.saveSetup();
    QVERIFY(testfiles::readBytes(w.dir.filePath("WFDefault.wfs")).contains("<FileName>index.html</FileName>"));
    QVERIFY(w.prompts.verifyAllUsed());

    // Another Setup put in force refreshes the editor.
    w.prompts.expectNewSetupName({"Other"});
    w.session.newSetup();
    QCOMPARE(filename->text(), QStringLiteral("Files.html"));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Wrenfold - Other"));

    // A Filename that leads out of the folder is said below the field as it
    // is typed, and goes when mended.
    auto *problem = w.find<QLabel>("lblFilenameProblem");
    QVERIFY(problem);
    w.window.mainTabs()->setCurrentIndex(0);
    w.window.notebookTabs()->setCurrentIndex(1);
    QVERIFY(!problem->isVisible());
    filename->selectAll();
    QTest::keyClicks(filename, "../outside.html");
    QVERIFY(problem->isVisible());
    QVERIFY2(problem->text().contains("climbs out of its folder"), qPrintable(problem->text()));
    filename->selectAll();
    QTest::keyClicks(filename, "pages/index.html");
    QVERIFY(!problem->isVisible());
    // A value that reaches the field from the Setup (another Setup opened,
    // a reload) is checked as well as a typed one.
    w.session.tSettings().edit();
    w.session.tSettings().setText(u"Filename", "/etc/hostname");
    w.session.tSettings().post();
    QCOMPARE(filename->text(), QStringLiteral("/etc/hostname"));
    QVERIFY(problem->isVisible());
    QVERIFY2(problem->text().contains("is a full path"), qPrintable(problem->text()));

    // The feed's name is checked the same way, and against the page's.
    auto *feed = w.find<QLineEdit>("edtFeedFile");
    auto *feedProblem = w.find<QLabel>("lblFeedFileProblem");
    QVERIFY(feed && feedProblem);
    QVERIFY(!feedProblem->isVisible());
    QTest::keyClicks(feed, "index.html");
    QVERIFY(!feedProblem->isVisible());
    filename->selectAll();
    QTest::keyClicks(filename, "index.html");
    QVERIFY(feedProblem->isVisible());
    QVERIFY2(feedProblem->text().contains("is the page itself"), qPrintable(feedProblem->text()));
}

void TestMainWindow::tagToggleReachesTheList()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.session.tFiles().insert();
    w.session.tFiles().setText(u"Title", QStringLiteral("Alpha"));
    w.session.tFiles().post();
    auto *preShow = w.find<QCheckBox>("cbPreTagShow");
    auto *title = w.find<QCheckBox>("cbTitleTagShow");
    QVERIFY(preShow && title);
    QVERIFY(title->isChecked());
    title->click();
    auto *pre = w.find<QLineEdit>("edtPreTagStart");
    preShow->click();
    QTest::keyClicks(pre, "<div>");
    wf::PostPendingEdits(w.session.tSettings(), w.session.tFiles());
    const QStringList list =
        wf::buildLinkList(wf::LinkListSettings::fromTable(w.session.tSettings()), w.session.tFiles());
    QCOMPARE(list.first(), QStringLiteral("<div>"));
    QVERIFY(!list.contains(QStringLiteral("<strong>Alpha</strong>")));
}

void TestMainWindow::changeFileFromActionsTab()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    QFile page(w.dir.filePath("Files.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html>\n<!-- LINKSTART -->\nold\n<!-- LINKEND -->\n</html>\n");
    page.close();
    w.window.actions()->button(QStringLiteral("btnChangeFile"))->click();
    QCOMPARE(testfiles::readBytes(w.dir.filePath("Files.html")),
             QByteArray("<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n"));
    QCOMPARE(w.window.pageEditor()->text(),
             QStringLiteral("<html>\r\n<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</html>\r\n"));
    QCOMPARE(w.session.lTrace().lines(),
             (QStringList{"Start Line found at : 2", "End Line found at : 4", "Line : 3 deleted.",
                          "File change completed.: ", "INFO: Change File: 0 lines added, 1 removed"}));

    // A missing page is shown in the error box.
    QFile::remove(w.dir.filePath("Files.html"));
    w.prompts.expectMessage(MessageIcon::Error,
                            "Cannot open file " + QDir::toNativeSeparators(w.dir.filePath("Files.html")) + ".");
    w.window.actions()->button(QStringLiteral("btnChangeFile"))->click();
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestMainWindow::changeFileMarksWhatChanged()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.session.tFiles().insert();
    w.session.tFiles().setText(u"Title", QStringLiteral("Alpha"));
    w.session.tFiles().post();
    QFile page(w.dir.filePath("Files.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html>\n<!-- LINKSTART -->\nold\n<!-- LINKEND -->\n</html>\n");
    page.close();
    const qsizetype added =
        wf::buildLinkList(wf::LinkListSettings::fromTable(w.session.tSettings()), w.session.tFiles()).size();

    w.window.actions()->button(QStringLiteral("btnChangeFile"))->click();

    wf::PageEditor *editor = w.window.pageEditor();
    const auto marked = [&](int marker) {
        QList<int> lines;
        for (int line = editor->markerFindNext(0, 1 << marker); line >= 0;
             line = editor->markerFindNext(line + 1, 1 << marker))
            lines << line;
        return lines;
    };
    QList<int> addedLines;
    for (int line = 2; line < 2 + added; ++line)
        addedLines << line;
    QCOMPARE(marked(wf::PageEditor::kAddedMarker), addedLines);
    QCOMPARE(marked(wf::PageEditor::kAddedLineMarker), addedLines);
    QCOMPARE(marked(wf::PageEditor::kRemovedMarker), QList<int>{2});
    QCOMPARE(w.session.lTrace().lines().last(),
             QStringLiteral("INFO: Change File: %1 lines added, 1 removed").arg(added));

    // The same merge again changes nothing, and the marks go.
    w.window.actions()->button(QStringLiteral("btnChangeFile"))->click();
    QCOMPARE(w.session.lTrace().lines().last(), QStringLiteral("INFO: Change File: 0 lines added, 0 removed"));
    QCOMPARE(editor->markerFindNext(0, ~0), -1);
}

void TestMainWindow::verifyAfterSendingIsKept()
{
    QTemporaryDir dir;
    {
        Window w(dir.path());
        if (QTest::currentTestFailed())
            return;
        auto *verify = w.find<QCheckBox>("cbVerifyAfterSending");
        QVERIFY(verify && verify->isVisible());
        QCOMPARE(verify->text(), QStringLiteral("Verify after sending"));
        QVERIFY(!verify->isChecked());
        QTest::mouseClick(verify, Qt::LeftButton, {}, QPoint(8, verify->height() / 2));
        QVERIFY(w.session.verifyAfterSending());
        w.window.close();
    }
    QVERIFY(
        testfiles::readBytes(dir.filePath("Wrenfold.wfa")).contains("<VerifyAfterSending>True</VerifyAfterSending>"));
    Window again(dir.path());
    QVERIFY(again.find<QCheckBox>("cbVerifyAfterSending")->isChecked());
    QVERIFY(again.session.verifyAfterSending());
}

void TestMainWindow::restoreFromTheFileMenu()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    auto *restore = w.window.findChild<QAction *>(QStringLiteral("mnuRestore"));
    QVERIFY(restore);
    QCOMPARE(restore->text(), QStringLiteral("&Restore Previous Page..."));
    w.prompts.expectMessage(MessageIcon::Information,
                            "There is no backup of Files.html yet: Get File keeps one each time it fetches the page.");
    restore->trigger();
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestMainWindow::helpWithoutTheGuide()
{
    // The test program's folder holds no guide, and no installation is
    // beside it: Help names both places it looked in.
    Window w;
    if (QTest::currentTestFailed())
        return;
    auto *help = w.find<QAction>(QStringLiteral("mnuWFHelp"));
    QVERIFY(help);
    const QStringList places = wf::userGuidePlaces(QCoreApplication::applicationDirPath());
    w.prompts.expectMessage(MessageIcon::Error, QStringLiteral("The user guide was not found. It was looked for as "
                                                               "%1 and as %2.")
                                                    .arg(places.at(0), places.at(1)));
    help->trigger();
    QVERIFY(w.prompts.openedUrls.isEmpty());
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestMainWindow::testThatCannotOpenTheAddressSaysSo()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    const QString url = w.session.tSettings().text(u"URL");
    QVERIFY(!url.isEmpty());
    w.prompts.openUrlSucceeds = false;
    w.prompts.expectMessage(MessageIcon::Error,
                            "The Preview URL " + url +
                                " could not be opened: the system found no program to open it. "
                                "Check the address on the Settings tab, or open the page in your web browser.");
    w.window.actions()->button(QStringLiteral("btnTest"))->click();
    QCOMPARE(w.prompts.openedUrls, QStringList{url});
    QVERIFY(w.prompts.verifyAllUsed());

    // A blank address is handed to no one, and nothing is said.
    w.session.tSettings().edit();
    w.session.tSettings().setText(u"URL", "  ");
    w.window.actions()->button(QStringLiteral("btnTest"))->click();
    QCOMPARE(w.prompts.openedUrls.size(), 1);
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestMainWindow::saveSaysWhereTheLogWent()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.session.lTrace().addStatusLine("one line");
    auto *save = w.find<QPushButton>("btnLogSave");
    save->click();
    const QString weblog = w.dir.filePath("Weblog.txt");
    QVERIFY(testfiles::readBytes(weblog).endsWith("\r\n  \r\none line0\r\n"));
    QCOMPARE(w.window.statusBar()->currentMessage(), "Status log saved to " + QDir::toNativeSeparators(weblog));

    // A Save that fails says so in the error box, and the status bar no
    // longer claims the log was saved.
    QVERIFY(QFile::remove(weblog));
    QVERIFY(QDir(w.dir.path()).mkdir("Weblog.txt"));
    w.prompts.expectAnyMessage(MessageIcon::Error);
    save->click();
    QVERIFY(w.prompts.verifyAllUsed());
    QCOMPARE(w.window.statusBar()->currentMessage(), QString());
}

void TestMainWindow::actionsAreClockwise()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    const auto centre = [&](int i) { return w.window.actions()->button(i)->geometry().center(); };
    QCOMPARE(w.window.actions()->button(0)->text(), QStringLiteral("1. Log On"));
    QCOMPARE(w.window.actions()->button(5)->toolTip(), QStringLiteral("Open Web page"));
    // 1 and 2 on top, left to right; 3 on the right; 4 and 5 below, right to left; 6 on the left.
    QVERIFY(centre(0).x() < centre(1).x() && centre(0).y() == centre(1).y());
    QVERIFY(centre(2).x() > centre(1).x());
    QVERIFY(centre(3).y() > centre(2).y() && centre(4).x() < centre(3).x());
    QVERIFY(centre(5).x() < centre(4).x() && centre(5).y() < centre(4).y());
}

// At the window's first size nothing is cut off: each caption of the round
// buttons stands clear of the rim, the Settings tab's labels and check boxes
// are as wide as their texts and its editors show a new Setup's values
// whole, without scrolling the tab; the about box keeps its version on one
// line.
void TestMainWindow::textsFitTheWindow()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.window.size(), QSize(774, 500));
    for (int i = 0; i < wf::ActionsPanel::actions().size(); ++i) {
        const QPushButton *button = w.window.actions()->button(i);
        const QFontMetrics metrics = button->fontMetrics();
        const double corner = std::hypot(metrics.horizontalAdvance(button->text()) / 2.0, metrics.height() / 2.0);
        // Clear of the rim (2 pixels) by at least 4 more.
        QVERIFY2(corner + 2 + 4 <= button->width() / 2.0, qPrintable(button->text()));
    }

    w.window.notebookTabs()->setCurrentIndex(1);
    const QWidget *settings = w.window.notebookTabs()->currentWidget();
    // The tab lays itself out once it shows.
    QTRY_VERIFY_WITH_TIMEOUT(!settings->findChild<QScrollArea *>()->verticalScrollBar()->isVisible(), kEventWaitMs);
    for (const QLabel *label : settings->findChildren<QLabel *>()) {
        if (label->isVisible())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    for (const QCheckBox *check : settings->findChildren<QCheckBox *>())
        QVERIFY2(check->width() >= check->sizeHint().width(), qPrintable(check->text()));
    for (const QLineEdit *editor : settings->findChildren<QLineEdit *>()) {
        if (editor->echoMode() != QLineEdit::Normal)
            continue;
        // A line edit keeps its frame and a margin of 2 at each side.
        const int frame = editor->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, editor);
        const int needed = editor->fontMetrics().horizontalAdvance(editor->text()) + 2 * frame + 4;
        QVERIFY2(editor->width() >= needed, qPrintable(editor->objectName()));
    }
    QCOMPARE(w.find<QCheckBox>("cbFileOnServer")->text(), QStringLiteral("Store Items on server"));

    wf::AboutBox about(QIcon(), &w.window);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), QStringLiteral("About Wrenfold"));
    const auto *version = about.findChild<QLabel *>("lblVersion");
    QCOMPARE(version->text(), QStringLiteral("Version 1.01  -  13/6/2005"));
    QVERIFY(!version->wordWrap());
    QVERIFY(version->width() >= version->sizeHint().width());
    // The build's version, on a line of its own below.
    const auto *build = about.findChild<QLabel *>("lblBuildVersion");
    QCOMPARE(build->text(), QStringLiteral("Build version ") + wf::programVersion());
    QVERIFY(build->y() >= version->y() + version->height());
    QVERIFY(build->width() >= build->sizeHint().width());
}

void TestMainWindow::hintRows()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 3; ++i)
        w.session.lTrace().addStatusLine(QStringLiteral("line %1 with a long text that does not fit").arg(i));
    wf::StatusList *list = w.window.lTrace();
    QCOMPARE(list->rowAt(0), 0);
    QCOMPARE(list->rowAt(wf::StatusList::kRowHeight - 1), 0);
    QCOMPARE(list->rowAt(wf::StatusList::kRowHeight), 1);
    QCOMPARE(list->rowAt(3 * wf::StatusList::kRowHeight), -1); // below the last line
    QCOMPARE(list->rowAt(-1), -1);
}

void TestMainWindow::newestLineStaysVisible()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 500; ++i)
        w.session.lTrace().addStatusLine(QString::number(i));
    wf::StatusList *list = w.window.lTrace();
    // The newest line is the bottom visible row.
    const auto newestVisible = [&] {
        return list->viewport()->rect().contains(list->visualRect(w.session.lTrace().index(499)));
    };
    QTRY_VERIFY_WITH_TIMEOUT(newestVisible(), kEventWaitMs);
    QVERIFY(!list->viewport()->rect().contains(list->visualRect(w.session.lTrace().index(400))));
    w.session.lTrace().replaceStatusLine(w.session.lTrace().count() - 1, QStringLiteral("replaced"));
    QVERIFY(newestVisible());
}

void TestMainWindow::statusListsWiden_data()
{
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<QString>("list");
    QTest::newRow("Main tab") << "splMain"
                              << "lTrace";
    QTest::newRow("Upload Files tab") << "splUpload"
                                      << "lFTPTrace";
}

// Each status list starts as wide as it always was and can be widened; the
// window growing then widens the rest of the tab, and the list keeps its
// width.
void TestMainWindow::statusListsWiden()
{
    QFETCH(QString, splitter);
    QFETCH(QString, list);
    Window w;
    auto *split = w.find<wf::LogSplitter>(splitter);
    QVERIFY(split);
    w.open(split);
    QVERIFY(split->widget(0)->isAncestorOf(w.find<wf::StatusList>(list)));
    QTRY_COMPARE_WITH_TIMEOUT(split->logPanelWidth(), wf::LogSplitter::kLogPanelWidth, kEventWaitMs);
    const auto widen = [&](int more) {
        const int total = split->width();
        w.window.resize(w.window.width() + more, w.window.height());
        QTRY_COMPARE_WITH_TIMEOUT(split->width(), total + more, kEventWaitMs);
    };
    widen(300);
    QCOMPARE(split->logPanelWidth(), wf::LogSplitter::kLogPanelWidth);

    split->setSizes({400, split->width() - 400 - split->handleWidth()});
    QCOMPARE(split->logPanelWidth(), 400);
    widen(100);
    QCOMPARE(split->logPanelWidth(), 400);
}

void TestMainWindow::statusListsRemembered_data()
{
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QByteArray>("element");
    QTest::newRow("Main tab") << "splMain"
                              << "splUpload" << QByteArray("<MainLogWidth>");
    QTest::newRow("Upload Files tab") << "splUpload"
                                      << "splMain" << QByteArray("<UploadLogWidth>");
}

// A status panel the user widened opens as wide in the next run; the other
// one, never moved, keeps its usual width and is not written.
void TestMainWindow::statusListsRemembered()
{
    QFETCH(QString, splitter);
    QFETCH(QString, other);
    QFETCH(QByteArray, element);
    QTemporaryDir dir;
    int moved = 0;
    {
        Window w(dir.path());
        if (QTest::currentTestFailed())
            return;
        auto *split = w.find<wf::LogSplitter>(splitter);
        QVERIFY(split);
        w.open(split);
        QTRY_COMPARE_WITH_TIMEOUT(split->logPanelWidth(), wf::LogSplitter::kLogPanelWidth, kEventWaitMs);
        // Drag the handle to the right, as the mouse would; the Upload Files
        // tab's file areas may stop it before the full 90 pixels.
        QSplitterHandle *handle = split->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        send(QEvent::MouseMove, grip + QPoint(90, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, grip + QPoint(90, 0), Qt::NoButton);
        moved = split->logPanelWidth();
        QVERIFY2(moved > wf::LogSplitter::kLogPanelWidth + 40, qPrintable(QString::number(moved)));
        w.window.close();
    }
    const QByteArray file = testfiles::readBytes(dir.filePath("Wrenfold.wfa"));
    QVERIFY(file.contains(element + QByteArray::number(moved) + '<'));
    QVERIFY(!file.contains(other == "splMain" ? "MainLogWidth" : "UploadLogWidth"));

    Window again(dir.path());
    auto *split = again.find<wf::LogSplitter>(splitter);
    QVERIFY(split);
    again.open(split);
    QTRY_COMPARE_WITH_TIMEOUT(split->logPanelWidth(), moved, kEventWaitMs);
    auto *untouched = again.find<wf::LogSplitter>(other);
    QVERIFY(untouched);
    again.open(untouched);
    QTRY_COMPARE_WITH_TIMEOUT(untouched->logPanelWidth(), wf::LogSplitter::kLogPanelWidth, kEventWaitMs);
}

// A Setup that has never reached its server here: the empty main status list
// says where to start. Once the Setup has fetched its page, it says nothing.
void TestMainWindow::firstStartHint()
{
    Window w;
    QCOMPARE(w.window.lTrace()->placeholderText(), wf::firstStartHint());
    const wf::DataTable &settings = w.session.tSettings();
    const QString page = settings.text(u"Filename");
    QVERIFY(testfiles::writeBytes(w.session.programFolder() + page, "<html>"));
    wf::PageRecord(w.session.programFolder(), w.session.currentSetupName(), page).fetched({}, QByteArray(64, 'a'));
    w.session.lTrace().clear(); // the hint is looked for again
    QVERIFY(w.window.lTrace()->placeholderText().isEmpty());
}

void TestMainWindow::printHandsOverTheShownLog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ftpLog");
    QTest::newRow("status log") << "btnLogPrint" << false;
    QTest::newRow("FTP log") << "btnFTPLogPrint" << true;
}

// Print hands the lines of the log beside its button, and the Session's
// time, to the print dialog; the other log is not printed.
void TestMainWindow::printHandsOverTheShownLog()
{
    QFETCH(QString, button);
    QFETCH(bool, ftpLog);
    Window w;
    if (QTest::currentTestFailed())
        return;
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 30, 0));
    w.session.setClock([now] { return now; });
    w.session.lTrace().addStatusLine(QStringLiteral("a line of the status log"));
    w.session.lFTPTrace().addStatusLine(QStringLiteral("a line of the FTP log"));
    auto *print = w.find<QPushButton>(button);
    QVERIFY(print);
    for (int i = 0; i < w.window.mainTabs()->count(); ++i) {
        if (w.window.mainTabs()->widget(i)->isAncestorOf(print))
            w.window.mainTabs()->setCurrentIndex(i);
    }
    w.prompts.expectPrint();
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(w.prompts.verifyAllUsed());
    QCOMPARE(w.prompts.printedLines, (ftpLog ? w.session.lFTPTrace() : w.session.lTrace()).lines());
    QCOMPARE(w.prompts.printedAt, now);
}

void TestMainWindow::printToPdf()
{
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("TRANSFER: %1 Bytes\twith a tab and a tail that runs on ").arg(i).repeated(i % 7 + 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("log.pdf"));
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 30, 0));
    const QFont font(QStringLiteral("Sans Serif"), 8);
    wf::printStatusLog(printer, lines, now, font);

    // The PDF has exactly the pages the layout gives for the printer's metrics.
    QPrinter measure(QPrinter::HighResolution);
    measure.setOutputFormat(QPrinter::PdfFormat);
    const QFontMetricsF metrics(QFont(font, &measure), &measure);
    wf::PrintMetrics m;
    m.height = metrics.height();
    m.averageCharWidth = metrics.averageCharWidth();
    m.advance = [&](QStringView c) { return metrics.horizontalAdvance(c.toString()); };
    const QSizeF page = measure.pageLayout().paintRectPixels(measure.resolution()).size();
    const auto pages = wf::layoutStatusLog(lines, QStringLiteral("header"), m, page);
    QVERIFY(pages.size() > 1);
    const QByteArray pdf = testfiles::readBytes(dir.filePath("log.pdf"));
    QCOMPARE(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))),
             static_cast<int>(pages.size()));
}

void TestMainWindow::newSetupDialog()
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("Site.wfs"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    wf::TfmNewSetup dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New"));
    QVERIFY(dialog.btnCancel()->isDefault());
    QVERIFY(!dialog.btnOK()->isDefault());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));

    const auto accept = [&](const QString &n) { return session.acceptNewSetupName(n); };
    dialog.prepare(accept);
    dialog.show();
    prompts.expectMessage(MessageIcon::Error, "File name cannot be blank !");
    dialog.btnOK()->click();
    QVERIFY(dialog.isVisible());

    QTest::keyClicks(dialog.nameEdit(), "Site");
    prompts.expectMessage(MessageIcon::Warning,
                          "\"Site.wfs\" file already exists. Do you want to overwrite this file ?", wf::Answer::No);
    dialog.btnOK()->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("Site"));

    dialog.btnCancel()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.acceptedName(), QString());

    dialog.prepare(accept);
    QCOMPARE(dialog.nameEdit()->text(), QString()); // emptied on every showing
    dialog.show();
    QTest::keyClicks(dialog.nameEdit(), "Fresh");
    dialog.btnOK()->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.acceptedName(), QStringLiteral("Fresh"));
    QVERIFY(prompts.verifyAllUsed());
}

// The box the window shows for a question whose Yes cannot be taken back
// has No as its default and its escape button: Enter answers No. Other
// questions keep Yes as the default. The box is looked at, and closed with
// Enter, from a call queued before it opens, which runs in its event loop.
void TestMainWindow::riskyQuestionBoxDefaultsToNo()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    wf::QtPrompts prompts(&w.window);
    for (const wf::Answer given : {wf::Answer::No, wf::Answer::Yes}) {
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
        bool found = false;
        QMetaObject::invokeMethod(
            &w.window,
            [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box) {
                    // Never leave a box waiting for a key that nobody presses.
                    for (QWidget *top : QApplication::topLevelWidgets()) {
                        if (auto *other = qobject_cast<QMessageBox *>(top); other && other->isVisible())
                            other->reject();
                    }
                    return;
                }
                found = true;
                defaultButton = box->standardButton(box->defaultButton());
                escapeButton = box->standardButton(qobject_cast<QAbstractButton *>(box->escapeButton()));
                QTest::keyClick(box, Qt::Key_Return);
            },
            Qt::QueuedConnection);

        const wf::Answer answer =
            prompts.message(MessageIcon::Warning, QStringLiteral("Send anyway?"), wf::MessageButtons::YesNo, given);

        QVERIFY(found);
        QCOMPARE(answer, given);
        QCOMPARE(defaultButton, given == wf::Answer::No ? QMessageBox::No : QMessageBox::Yes);
        QCOMPARE(escapeButton, QMessageBox::No);
    }
}

// The window is closed while Get File waits on a server that stalled halfway
// through the page: the window asks first. Yes: the close steps write the
// Setup, the transfer is cancelled rather than left to its minute of
// time-out, and its command ends with the cancel shown as its error. No: the
// transfer runs on, and the Cancel button beside the progress stops it.
void TestMainWindow::closeDuringTransfer_data()
{
    QTest::addColumn<wf::Answer>("answer");
    QTest::newRow("stop it and close") << wf::Answer::Yes;
    QTest::newRow("keep it running, then Cancel") << wf::Answer::No;
}

void TestMainWindow::closeDuringTransfer()
{
    QFETCH(wf::Answer, answer);
    const wf::CurlGlobal curl;
    FtpTestServer server(FtpTestServer::kFaulty);
    QVERIFY2(server.start({"--stall-data-after", "1000", "--stall-seconds", "30"}), qPrintable(server.errorString()));
    QFile page(server.filePath("Files.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(QByteArray(100 * 1000, 'p'));
    page.close();
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    QTest::mouseClick(w.window.actions()->button("btnGLogon"), Qt::LeftButton);
    QVERIFY(w.session.ftpGet().isLoggedOn());
    bool keptRunning = false;
    connect(
        &w.session.ftpGet(), &wf::FtpClient::transferStarted, &w.window,
        [&] {
            w.window.close();
            if (answer == wf::Answer::Yes)
                return;
            keptRunning = w.window.isVisible() && !w.session.ftpGet().isIdle();
            w.window.transferBar()->findChild<QToolButton *>("transferCancel")->click();
        },
        Qt::SingleShotConnection);
    w.prompts.expectMessage(MessageIcon::Question, "A transfer is running. Stop it and close?", answer);
    w.prompts.expectMessage(MessageIcon::Error, "The FTP action was cancelled. [FTP error 42]");

    QTest::mouseClick(w.window.actions()->button("btnGTransfer"), Qt::LeftButton);

    if (answer == wf::Answer::No) {
        QVERIFY(keptRunning);
        QVERIFY(w.session.lTrace().lines().contains(wf::Session::kCancelledLine));
        QVERIFY(w.window.isVisible());
        w.window.close(); // nothing runs now: no question
    }
    QVERIFY(!w.window.isVisible());
    QVERIFY(w.prompts.verifyAllUsed());
    QVERIFY(testfiles::readBytes(w.dir.filePath("WFDefault.wfs")).contains(server.host().toUtf8()));
    QVERIFY(QFileInfo::exists(w.dir.filePath("Wrenfold.wfa")));
    QVERIFY(QFileInfo::exists(w.dir.filePath("WFDefault.wfi")));
    QVERIFY(!QFileInfo::exists(w.dir.filePath("Files.html")));
    QVERIFY(!w.session.lTrace().lines().contains("Finished download"));
    QVERIFY(w.session.ftpGet().isIdle());
}

// While Get File fetches a page from a server that sends 64 KB a second, the
// status bar shows the file, bytes of total, percentage, and once a rate can
// be told, the rate and the time left; it is gone when the page is in. Each
// count the client reports is checked as it arrives (after the bar took it).
void TestMainWindow::progressBarFollowsATransfer()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start({"--write-limit", "65536"}), qPrintable(server.errorString()));
    constexpr qint64 kPageBytes = 5 * 65536;
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(kPageBytes, 'p')));
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    wf::TransferBar *bar = w.window.transferBar();
    QVERIFY(!bar->isVisible());
    QTest::mouseClick(w.window.actions()->button("btnGLogon"), Qt::LeftButton);
    QVERIFY(w.session.ftpGet().isLoggedOn());
    QStringList midway;
    bool shownThroughout = true;
    connect(&w.session.ftpGet(), &wf::FtpClient::transferProgress, &w.window, [&](qint64 bytes, qint64 total) {
        QCOMPARE(total, kPageBytes);
        if (bytes == total)
            return;
        shownThroughout = shownThroughout && bar->isVisible() && bar->percent() == int(bytes * 100 / total);
        midway << bar->text();
    });

    QTest::mouseClick(w.window.actions()->button("btnGTransfer"), Qt::LeftButton);

    QVERIFY(w.session.lTrace().lines().contains("Finished download"));
    QVERIFY(!bar->isVisible());
    QVERIFY(!midway.isEmpty());
    QVERIFY(shownThroughout);
    for (const QString &text : midway)
        QVERIFY2(text.startsWith("Files.html: ") && text.contains(" of 320.0 KB ("), qPrintable(text));
    // The server sends a burst at most every second, of up to 128 KB: the
    // last count before the end comes a second or more after the first.
    QVERIFY2(midway.last().contains(QRegularExpression(R"(, [0-9.]+ (Bytes|KB)/s, \d+ s left$)")),
             qPrintable(midway.join('\n')));
}

// The progress strip through a slow server. A page fetched: the file and
// how far it came. A file sent: named as the user knows it, never by the
// temporary name it is sent under; and once its bytes are out (the sockets
// take a small file at once), it says that the server is still to confirm
// them (the size check and the rename follow) instead of a time left, until
// the command ends. With WF_SHOTS_DIR set, the strip at 40 % and while it
// waits is saved there as pictures.
void TestMainWindow::progressStripNamesTheFileAndWaitsForTheServer()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start({"--write-limit", "65536"}), qPrintable(server.errorString()));
    QVERIFY(QDir(server.filePath(QString())).mkpath("uploads"));
    // The server sends a burst of up to 128 KB a second, 40 % of the page.
    constexpr qint64 kPageBytes = 5 * 65536;
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(kPageBytes, 'p')));
    Window w;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    QVERIFY(QDir(w.dir.path()).mkpath("Files"));
    QVERIFY(testfiles::writeBytes(w.dir.filePath("Files/big-2.0.0.zip"), QByteArray(200 * 1000, 'z')));
    w.session.tSettings().edit();
    w.session.tSettings().setText(u"LocalFileDirectory", w.dir.filePath("Files"));
    w.session.tSettings().setText(u"Directory", "uploads");
    w.session.tSettings().post();
    wf::TransferBar *bar = w.window.transferBar();
    auto *cancel = bar->findChild<QToolButton *>("transferCancel");
    auto *progress = bar->findChild<QProgressBar *>("transferProgress");
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QString shots = qEnvironmentVariable("WF_SHOTS_DIR");
    const QString scale = QString::number(w.window.devicePixelRatio());
    const auto shoot = [&](const QString &name) {
        if (!shots.isEmpty())
            QVERIFY(w.window.statusBar()->grab().save(QDir(shots).filePath(name + "-" + scale + "x.png")));
    };
    QStringList texts;
    QString atForty, waiting;
    const auto follow = [&](wf::FtpClient &client) {
        connect(&client, &wf::FtpClient::transferProgress, &w.window, [&](qint64 bytes, qint64 total) {
            texts << bar->text();
            if (atForty.isEmpty() && bytes * 100 >= 40 * total && bytes < total) {
                atForty = bar->text();
                QVERIFY(cancel->isVisible());
                QCOMPARE(progress->value(), int(bytes * 100 / total));
                shoot("progress-40");
            }
        });
    };
    follow(w.session.ftpGet());
    follow(w.session.ftpSend());
    connect(&w.session.ftpSend(), &wf::FtpClient::transferEnded, &w.window, [&] {
        waiting = bar->text();
        QVERIFY(bar->isVisible() && cancel->isVisible());
        QCOMPARE(progress->value(), 100);
        shoot("progress-waiting");
    });

    QVERIFY(w.session.logOn());
    w.session.getFile();
    QVERIFY(w.session.uploadLogOn());
    w.session.sendFiles({"big-2.0.0.zip"});

    QVERIFY2(atForty.contains(QRegularExpression(R"(^Files\.html: [0-9.]+ KB of 320\.0 KB \([4-9]\d%\))")),
             qPrintable(texts.join("\n")));
    QCOMPARE(waiting, QStringLiteral("big-2.0.0.zip: sent, waiting for the server to confirm"));
    for (const QString &text : std::as_const(texts))
        QVERIFY2(!text.contains("wrenfold-part") && !text.contains(" 0 s left"), qPrintable(text));
    QVERIFY(!bar->isVisible());
    w.session.uploadLogOff();
    w.session.logOff();
}

// While Get File waits on a slow server, no other command can start: the
// window greys them out, and the Session refuses them for any front end.
// Get File then finishes on the Setup it started with.
void TestMainWindow::commandsWaitForARunningOne()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start({"--write-limit", "50000"}), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(100 * 1000, 'p')));
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    w.session.tFiles().insert();
    w.session.tFiles().setText(u"Title", QStringLiteral("kept"));
    w.session.tFiles().post();
    QTest::mouseClick(w.window.actions()->button("btnGLogon"), Qt::LeftButton);
    QVERIFY(w.session.ftpGet().isLoggedOn());
    QVERIFY(!w.session.isBusy());

    const QString refused = QStringLiteral("Another command is still running: wait until it ends (closing the "
                                           "window stops it)");
    bool checked = false;
    connect(
        &w.session.ftpGet(), &wf::FtpClient::transferStarted, &w.window,
        [&] {
            checked = true;
            QVERIFY(w.session.isBusy());
            for (const char *name : {"mnuNew", "mnuOpen", "mnuRestore", "mnuPublish", "mnuAddFromFiles"})
                QVERIFY2(!w.window.findChild<QAction *>(name)->isEnabled(), name);
            QVERIFY(!w.window.actions()->button("btnChangeFile")->isEnabled());
            QVERIFY(!w.find<QPushButton>("btnDelete")->isEnabled());
            QVERIFY(!w.find<QRadioButton>("rbDescend")->isEnabled());
            // A click on a greyed control does nothing; a front end that calls
            // anyway is refused, and nothing changes.
            QTest::mouseClick(w.find<QRadioButton>("rbDescend"), Qt::LeftButton);
            QCOMPARE(errorOf([&] { w.session.openSetup(); }), refused);
            QCOMPARE(errorOf([&] { w.session.newSetup(); }), refused);
            QCOMPARE(errorOf([&] { w.session.changeFile(); }), refused);
            QCOMPARE(errorOf([&] { w.session.setSortDescending(true); }), refused);
            QCOMPARE(errorOf([&] { w.session.deleteItem(); }), refused);
            bool wizardOpened = false;
            const auto wizard = [&](bool, wf::DataTable &, const QString &) { wizardOpened = true; };
            QCOMPARE(errorOf([&] { w.session.newItem(wizard); }), refused);
            QCOMPARE(errorOf([&] { w.session.editItem(wizard); }), refused);
            QVERIFY(!wizardOpened);
            // Print only reads: it stays possible.
            w.prompts.expectPrint();
            QCOMPARE(errorOf([&] { w.session.printLog(w.session.lTrace()); }), QString());
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(w.window.actions()->button("btnGTransfer"), Qt::LeftButton);

    QVERIFY(checked);
    QVERIFY(!w.session.isBusy());
    QVERIFY(w.window.actions()->button("btnChangeFile")->isEnabled());
    QVERIFY(w.window.findChild<QAction *>("mnuOpen")->isEnabled());
    QCOMPARE(w.session.currentSetupName(), QStringLiteral("WFDefault"));
    QVERIFY(!w.session.tSettings().yesNo(u"SortDescend"));
    QCOMPARE(w.session.tFiles().rowCount(), 1);
    QVERIFY(w.session.lTrace().lines().contains("Finished download"));
    QCOMPARE(testfiles::readBytes(w.dir.filePath("Files.html")), QByteArray(100 * 1000, 'p'));
    QVERIFY(w.prompts.verifyAllUsed());
}

// Publish: Log On, Get File, Change File, Send File and Log Off in one go,
// the page in the File View afterwards; a failing step ends it, with the
// error shown and the server logged off.
void TestMainWindow::publishRunsTheFiveSteps()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Window w;
    readyToPublish(w, server);
    if (QTest::currentTestFailed())
        return;
    auto *publish = w.window.findChild<QAction *>("mnuPublish");
    QCOMPARE(publish->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));

    // The progress strip names each step as it begins.
    QStringList steps;
    connect(&w.session, &wf::Session::stepStarted, &w.window,
            [&] { steps << w.window.transferBar()->text().section(QStringLiteral(" - "), 0, 0); });
    publish->trigger();
    QCOMPARE(steps, (QStringList{"Publish: 1 of 5, Log On", "Publish: 2 of 5, Get File", "Publish: 3 of 5, Change File",
                                 "Publish: 4 of 5, Send File", "Publish: 5 of 5, Log Off"}));
    QVERIFY(!w.window.transferBar()->isVisible());
    const QStringList lines = w.session.lTrace().lines();
    for (const char *line : {"Finished download", "File change completed.: ", "Finished upload", "CLIENT: QUIT"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    QVERIFY(lines.indexOf("Finished download") < lines.indexOf("Finished upload"));
    QVERIFY(!w.session.ftpGet().isLoggedOn());
    QVERIFY(testfiles::readBytes(server.filePath("Files.html")).contains("<strong>Alpha</strong>"));
    QVERIFY(w.window.pageEditor()->text().contains("<strong>Alpha</strong>"));

    w.session.tSettings().edit();
    w.session.tSettings().setText(u"Filename", QStringLiteral("missing.html"));
    w.session.tSettings().post();
    const qsizetype before = w.session.lTrace().lines().size();
    w.prompts.expectAnyMessage(MessageIcon::Error);
    publish->trigger();
    QVERIFY(w.prompts.verifyAllUsed());
    const QStringList after = w.session.lTrace().lines().mid(before);
    QVERIFY(!after.contains("Finished download"));
    QVERIFY(!after.contains("Finished upload"));
    QVERIFY(after.contains("CLIENT: QUIT"));
    QVERIFY(!w.session.ftpGet().isLoggedOn());
}

// Publish that sent the page, which another program then deleted before
// the File View could show it: the failure to read the page is shown in the
// error box, and the window goes on (its next Publish shows the page it
// changed).
void TestMainWindow::publishWhenThePageCannotBeShownAfterwards()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    Window w;
    readyToPublish(w, server);
    if (QTest::currentTestFailed())
        return;
    auto *publish = w.window.findChild<QAction *>("mnuPublish");
    const QString page = w.dir.filePath("Files.html");
    // Log Off, the last step, is where the page goes: it has been sent and
    // its record kept by then.
    bool deleted = false;
    const QMetaObject::Connection deleting = connect(&w.session.lTrace(), &wf::SessionLog::lineAdded, this, [&] {
        if (!deleted && w.session.lTrace().lines().contains("CLIENT: QUIT"))
            deleted = QFile::remove(page);
    });

    w.prompts.expectAnyMessage(MessageIcon::Error);
    publish->trigger();
    disconnect(deleting);
    QVERIFY(deleted);
    QVERIFY(w.prompts.verifyAllUsed());
    const QString error = w.prompts.shownTexts().last();
    QVERIFY2(error.contains(QDir::toNativeSeparators(page)), qPrintable(error));
    QVERIFY(testfiles::readBytes(server.filePath("Files.html")).contains("<strong>Alpha</strong>"));
    QVERIFY(!w.session.isBusy());
    QVERIFY(publish->isEnabled());

    w.session.tFiles().edit();
    w.session.tFiles().setText(u"Title", QStringLiteral("Beta"));
    w.session.tFiles().post();
    publish->trigger();
    QVERIFY(w.prompts.verifyAllUsed());
    QVERIFY(w.window.pageEditor()->text().contains("<strong>Beta</strong>"));
}

// A large Setup's items arrive after the window has shown, read once its
// first frame is painted, as main() has it: meanwhile its commands are
// greyed and the status bar says why; then both come back.
void TestMainWindow::windowShowsWhileTheItemsArrive()
{
    QTemporaryDir dir;
    {
        ScriptedPrompts prompts;
        wf::Session maker(dir.path(), prompts);
        QVERIFY(maker.startUp());
        QVERIFY(maker.closeDown());
    }
    const int count = 30000;
    testfiles::writeXmlFile(dir.filePath("WFDefault.wfi"), testfiles::numberedItems(count));

    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    wf::TfmMain window(session);
    session.prefetchStartUpItems(true);
    window.show();
    QVERIFY(session.itemsArriving());
    QVERIFY(!window.actions()->button("btnGLogon")->isEnabled());
    QVERIFY(!window.findChild<QAction *>("mnuOpen")->isEnabled());
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Reading the items of the Setup \"WFDefault\"..."));
    while (session.itemsArriving())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCOMPARE(session.tFiles().rowCount(), count);
    QVERIFY(window.actions()->button("btnGLogon")->isEnabled());
    QVERIFY(window.findChild<QAction *>("mnuOpen")->isEnabled());
    QCOMPARE(window.statusBar()->currentMessage(), QString());
    window.close();
    QVERIFY(prompts.verifyAllUsed());
}

// The tabs not in front make their controls when first opened. Opened
// after the settings, the items and the sort direction changed, and while a
// command runs, they show what tabs made at start-up show: the values of the
// fields, the current item, the direction, everything a command greys out
// greyed out (and back once it ends), and each control at its place in the
// Tab key's order.
void TestMainWindow::tabsOpenedLateShowTheSame()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start({"--write-limit", "50000"}), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), QByteArray(100 * 1000, 'p')));
    Window w;
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.window.findChild<wf::ItemGrid *>(), nullptr);
    QCOMPARE(w.window.findChild<wf::UploadTab *>(), nullptr);
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    for (const char *title : {"one", "two", "three"}) {
        w.session.tFiles().insert();
        w.session.tFiles().setText(u"Title", QString::fromLatin1(title));
        w.session.tFiles().post();
    }
    w.session.setSortDescending(true);
    w.session.tFiles().setCurrentRow(1);
    const QString localFolder = w.dir.filePath("Files");
    wf::DataTable &settings = w.session.tSettings();
    settings.edit();
    settings.setYesNo(u"LinksInTitle", true);
    settings.setText(u"PreTagStart", QStringLiteral("<div>"));
    settings.setText(u"URL", QStringLiteral("http://example.com/files.html"));
    settings.setText(u"Directory", QStringLiteral("/pub/up"));
    settings.setText(u"LocalFileDirectory", localFolder);
    QTest::mouseClick(w.window.actions()->button("btnGLogon"), Qt::LeftButton);
    QVERIFY(w.session.ftpGet().isLoggedOn());

    // Opens the tab `index` of `tabs` as a click on its tab does, and gives
    // the control `name` on it.
    const auto openTab = [&](QTabWidget *tabs, int index, const char *name) {
        tabs->setCurrentIndex(index);
        return tabs->currentWidget()->findChild<QWidget *>(QString::fromLatin1(name));
    };
    // The controls of a page that the Tab key stops at come right after the
    // page in the window's focus chain, before any other.
    const auto inTabOrder = [](const QWidget *page) {
        bool left = false;
        for (QWidget *w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy())
                continue;
            if (!page->isAncestorOf(w))
                left = true;
            else if (left)
                return false;
        }
        return true;
    };
    bool checked = false;
    connect(
        &w.session.ftpGet(), &wf::FtpClient::transferStarted, &w.window,
        [&] {
            checked = true;
            QVERIFY(w.session.isBusy());
            QTabWidget *main = w.window.mainTabs();
            auto *descend = qobject_cast<QRadioButton *>(openTab(main, 1, "rbDescend"));
            QVERIFY(descend);
            QVERIFY(descend->isChecked());
            QVERIFY(!w.find<QRadioButton>("rbAscend")->isChecked());
            QVERIFY(w.find<QCheckBox>("cbLinksInTitle")->isChecked());
            const wf::ItemGrid *grid = w.find<wf::ItemGrid>("grdFiles");
            QCOMPARE(grid->model()->rowCount(), 3);
            QCOMPARE(grid->currentIndex().row(), w.session.tFiles().currentRow());
            QVERIFY(!descend->isEnabled());
            QVERIFY(!w.find<QPushButton>("btnDelete")->isEnabled());
            QVERIFY(inTabOrder(main->currentWidget()));

            auto *pre = qobject_cast<QLineEdit *>(openTab(main, 2, "edtPreTagStart"));
            QVERIFY(pre);
            QCOMPARE(pre->text(), QStringLiteral("<div>"));
            QVERIFY(!pre->isEnabled());
            QVERIFY(inTabOrder(main->currentWidget()));

            auto *directory = qobject_cast<QLineEdit *>(openTab(main, 3, "edtFilesDir"));
            QVERIFY(directory);
            QCOMPARE(directory->text(), QStringLiteral("/pub/up"));
            QCOMPARE(w.find<QLineEdit>("edtLocalFiles")->text(), localFolder);
            QVERIFY(!directory->isEnabled());
            QVERIFY(!w.find<QPushButton>("btnSLogon")->isEnabled());
            QVERIFY(!w.find<QPushButton>("btnFTPLogSave")->isEnabled());
            QVERIFY(w.find<QPushButton>("btnFTPLogPrint")->isEnabled());
            QVERIFY(w.find<QWidget>("lFTPTrace")->isEnabled());
            QCOMPARE(&w.window.activeLog(), &w.session.lFTPTrace());
            QVERIFY(inTabOrder(main->currentWidget()));

            main->setCurrentIndex(0);
            QTabWidget *notebook = w.window.notebookTabs();
            auto *url = qobject_cast<QLineEdit *>(openTab(notebook, 1, "edtURL"));
            QVERIFY(url);
            QCOMPARE(url->text(), QStringLiteral("http://example.com/files.html"));
            QVERIFY(!url->isEnabled());
            QVERIFY(inTabOrder(notebook->currentWidget()));
            QVERIFY(openTab(notebook, 2, "Memo1"));
            QVERIFY(inTabOrder(notebook->currentWidget()));
        },
        Qt::SingleShotConnection);
    QTest::mouseClick(w.window.actions()->button("btnGTransfer"), Qt::LeftButton);

    QVERIFY(checked);
    QVERIFY(!w.session.isBusy());
    for (const char *name :
         {"rbDescend", "btnDelete", "edtPreTagStart", "edtFilesDir", "btnSLogon", "btnFTPLogSave", "edtURL"})
        QVERIFY2(w.find<QWidget>(name)->isEnabled(), name);
    QVERIFY(w.prompts.verifyAllUsed());
}

QTEST_MAIN(TestMainWindow)
void TestMainWindow::transfersWaitForTheLogOn()
{
    const wf::CurlGlobal curl;
    FtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    QVERIFY(testfiles::writeBytes(server.filePath("Files.html"), "<html></html>\n"));
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    wf::ActionsPanel *actions = w.window.actions();
    const auto enabled = [&] {
        QStringList names;
        for (const char *name : {"btnGLogon", "btnGTransfer", "btnChangeFile", "btnSTransfer", "btnGLogoff", "btnTest"})
            if (actions->button(QString::fromLatin1(name))->isEnabled())
                names << QString::fromLatin1(name);
        return names;
    };
    const QStringList withoutLogOn{"btnGLogon", "btnChangeFile", "btnGLogoff", "btnTest"};
    QCOMPARE(enabled(), withoutLogOn);

    // Reached some other way than the greyed button, the failure keeps its
    // words and names the next step.
    w.prompts.expectMessage(MessageIcon::Error, "Not logged on.\n\nPress 1. Log On first.");
    actions->getFileClicked();
    w.prompts.expectMessage(MessageIcon::Error,
                            "Not logged on: Log On before sending the page.\n\nPress 1. Log On first.");
    actions->sendFileClicked();
    QVERIFY(w.prompts.verifyAllUsed());

    QTest::mouseClick(actions->button("btnGLogon"), Qt::LeftButton);
    QVERIFY(w.session.ftpGet().isLoggedOn());
    QCOMPARE(enabled().size(), 6);
    QTest::mouseClick(actions->button("btnGTransfer"), Qt::LeftButton);
    QVERIFY(w.session.lTrace().lines().contains("Finished download"));

    QTest::mouseClick(actions->button("btnGLogoff"), Qt::LeftButton);
    QVERIFY(!w.session.ftpGet().isLoggedOn());
    QCOMPARE(enabled(), withoutLogOn);
    QVERIFY(w.prompts.verifyAllUsed());
}

#include "tst_mainwindow.moc"
