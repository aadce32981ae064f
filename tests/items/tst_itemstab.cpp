/*
 * Drives the main window's Items tab through its tool bar, keys, mouse, drag and drop and item
 * wizard, and checks what lands in the session's files and settings tables and what the grid model
 * shows. Each test builds a fresh Window, adds records with add(), and then either replaces the
 * tab's wizard hook with driveWizard() or a recording lambda, or answers the tab's questions
 * through the scripted prompts queued beforehand. Because the tab calls the hook synchronously,
 * the wizard is driven and gone before the button click that opened it returns. The test can then
 * compare table snapshots, the rows the model shows, and whether every scripted prompt was used
 * up.
 */
#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "TableContents.h"
#include "TestFiles.h"
#include "TestWindow.h"

#include "app/ui/TfmMain.h"
#include "items/ItemTableModel.h"
#include "items/ui/ItemGrid.h"
#include "items/ui/ItemsTab.h"
#include "items/ui/MarkupViewer.h"
#include "items/ui/TfmItemWiz.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "page/LinkList.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

using wf::DataTable;
using wf::MessageIcon;
using wf::TfmItemWiz;

namespace {

// The main window with its Items tab in front, and the grid's model under
// test all the time.
struct Window : TestWindow
{
    // Looked up by object name in the window that TestWindow builds. Every other member here
    // reaches the tab through this pointer, so it must be initialised before the tester below.
    wf::ItemsTab *tab = find<wf::ItemsTab>("tsItems");
    // Checks the grid's model for consistency on every change for the whole life of the Window. In
    // QtTest mode its findings become test failures, which is why each test returns early when the
    // failure is already recorded after construction.
    QAbstractItemModelTester tester{tab->model(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Window() { open(tab); }

    DataTable &tFiles() { return session.tFiles(); }
    DataTable &tSettings() { return session.tSettings(); }
    wf::ItemGrid *grid() const { return tab->grdFiles(); }

    void click(const char *button) { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }

    // Appends one posted record. The grid orders records by Order, not by insertion, so add(1)
    // then add(3) then a new item of order 2 shows as One, Two, Three.
    void add(int order, const QString &title)
    {
        tFiles().insert();
        tFiles().setInteger(u"Order", order);
        tFiles().setText(u"Title", title);
        tFiles().post();
    }

    // What the grid shows in one column, top to bottom.
    QStringList shown(int column = 1) const
    {
        // Reads through the model rather than the table, so the order is the grid's sorted order.
        // Column 1 holds titles, column 0 the Order and column 6 the version, as the tests below
        // compare them.
        QStringList values;
        for (int row = 0; row < tab->model()->rowCount(); ++row)
            values << tab->model()->index(row, column).data().toString();
        return values;
    }

    // New and Edit open the wizard without a modal loop, let `drive` work
    // it, and close it (storing nothing) if `drive` left it open.
    int opened = 0;
    // Replaces the tab's hook for New and Edit. The wizard lives on the stack of the hook lambda,
    // so whatever drive() leaves open is destroyed when the hook returns. ChecksumTagShow is read
    // at each opening, so a settings change made between two clicks applies to the next wizard.
    void driveWizard(const std::function<void(TfmItemWiz &)> &drive)
    {
        tab->setShowItemWizard([this, drive](bool editing, DataTable &t, const QString &folder) {
            ++opened;
            TfmItemWiz wizard(editing, t, folder, prompts, &window, tSettings().yesNo(u"ChecksumTagShow"));
            wizard.show();
            drive(wizard);
        });
    }
};

// Finds a wizard child by object name and type; a name that does not match gives a null pointer.
template<typename T>
T *in(TfmItemWiz &wizard, const char *name)
{
    return wizard.findChild<T *>(QString::fromLatin1(name));
}

QAbstractButton *finish(TfmItemWiz &wizard)
{
    return wizard.button(QWizard::FinishButton);
}

} // namespace

// Each private slot runs as one test; a slot ending in _data supplies the named rows that QFETCH
// reads in the slot of the same name.
class TestItemsTab : public QObject
{
    Q_OBJECT

private slots:
    void newThroughFinishAddsItemAtItsPlace();
    void editKeepsWhatItDoesNotTouch();
    void wizardOpensInTitleAndTabsInOrder();
    void wizardLabelsAndButtonsKeepApart();
    void cancelAfterChangesLeavesItem_data();
    void cancelAfterChangesLeavesItem();
    void deleteAnsweredCancelAndOk();
    void descendingResortsGridAndList();
    void bulletToggleIsPostedBeforeNew();
    void doubleClickIsEdit();
    void keysRunTheToolBarCommands_data();
    void keysRunTheToolBarCommands();
    void notesButtonsAndPreview();
    void browseFillsFileFields();
    void dropOntoGridAddsItems();
    void checkFilesMarksTheGrid();
    void fileChangeRecomputesSizeAndChecksum();
};

void TestItemsTab::newThroughFinishAddsItemAtItsPlace()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    // Orders 1 and 3 leave a gap that the new item's typed order of 2 must fill, placing it
    // between them.
    w.add(1, "One");
    w.add(3, "Three");
    w.driveWizard([&](TfmItemWiz &wizard) {
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Item Wizard"));
        QCOMPARE(wizard.size(), QSize(640, 526));
        QVERIFY(wizard.isModal());
        QCOMPARE(wizard.button(QWizard::BackButton)->text(), QStringLiteral("< &Back"));
        QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
        QCOMPARE(finish(wizard)->text(), QStringLiteral("&Finish"));
        QVERIFY(finish(wizard)->isVisible());
        QCOMPARE(wizard.button(QWizard::CancelButton)->text(), QStringLiteral("Cancel"));
        QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
        QVERIFY(!wizard.button(QWizard::HelpButton)->isVisible());

        auto *order = in<QSpinBox>(wizard, "edtOrder");
        auto *title = in<QLineEdit>(wizard, "edtTitle");
        QCOMPARE(order->value(), 1);
        QCOMPARE(order->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(order->maximum(), std::numeric_limits<int>::max());
        for (const char *name : {"edtSection", "edtTitle", "edtVersion", "edtDate", "edtFilename", "edtSize"})
            QVERIFY2(in<QLineEdit>(wizard, name)->text().isEmpty(), name);
        QVERIFY(!in<QCheckBox>(wizard, "cbFull")->isChecked());
        // Finish follows the title alone: one typed letter enables it and Backspace back to an
        // empty title disables it again.
        QVERIFY(!finish(wizard)->isEnabled());
        QTest::keyClicks(title, "T");
        QVERIFY(finish(wizard)->isEnabled());
        QTest::keyClick(title, Qt::Key_Backspace);
        QVERIFY(!finish(wizard)->isEnabled());

        QTest::keyClicks(title, "Two");
        // Selecting all first makes the typed 2 replace the spin box value instead of being
        // appended to it.
        order->selectAll();
        QTest::keyClicks(order, "2");
        auto *notes = in<QPlainTextEdit>(wizard, "edtNotes");
        QTest::keyClicks(notes, "a");
        // Return in the multi-line notes inserts a line break instead of pressing Finish; the
        // stored notes then carry it as CR LF, as checked below.
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, "b");
        QTest::mouseClick(finish(wizard), Qt::LeftButton);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    });
    w.click("btnNew");
    QCOMPARE(w.opened, 1);
    QCOMPARE(w.shown(), (QStringList{"One", "Two", "Three"}));
    // The new record stays current at its sorted place, row 1 between One and Three, in both the
    // table and the grid.
    QCOMPARE(w.tFiles().currentRow(), 1);
    QCOMPARE(w.grid()->currentIndex().row(), 1);
    QCOMPARE(w.tFiles().text(u"Notes"), QStringLiteral("a\r\nb"));
    // OldOrder is stored as the item's new order, 2, in text form.
    QCOMPARE(w.tFiles().text(u"OldOrder"), QStringLiteral("2"));
}

void TestItemsTab::editKeepsWhatItDoesNotTouch()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    w.tFiles().edit();
    // Every field gets a value, including a non-breaking space and a trailing line break in the
    // notes, so the round trip through the wizard is tested on all of them.
    w.tFiles().setText(u"Notes", QStringLiteral("first\r\nsecond\u00a0line\r\n"));
    w.tFiles().setText(u"FileName", QStringLiteral("http://www.example.com/one.zip"));
    w.tFiles().setYesNo(u"Full", true);
    w.tFiles().setText(u"Size", QStringLiteral("1 KB"));
    w.tFiles().setText(u"Date", QStringLiteral("3/5/2005"));
    w.tFiles().setText(u"Version", QStringLiteral("1.0"));
    w.tFiles().setInteger(u"OldOrder", 1);
    w.tFiles().setText(u"Section", QStringLiteral("Tools"));
    w.tFiles().setText(u"Checksum", QString(64, QLatin1Char('a')));
    w.tFiles().post();
    // Snapshot of every row and field, compared after the wizard finishes without changes.
    const QList<QVariantList> before = tableContents(w.tFiles());

    w.driveWizard([&](TfmItemWiz &wizard) {
        QCOMPARE(in<QLineEdit>(wizard, "edtTitle")->text(), QStringLiteral("One"));
        QVERIFY(finish(wizard)->isEnabled());
        // Enter in a one-line field presses Finish.
        QTest::keyClick(in<QLineEdit>(wizard, "edtSection"), Qt::Key_Return);
        QVERIFY(!wizard.isVisible());
    });
    w.click("btnEdit");
    QCOMPARE(w.opened, 1);
    QCOMPARE(tableContents(w.tFiles()), before);
}

void TestItemsTab::wizardOpensInTitleAndTabsInOrder()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    QStringList walked;
    w.driveWizard([&](TfmItemWiz &wizard) {
        wizard.activateWindow();
        // Keyboard focus only moves inside the active window, so the walk waits until the wizard
        // has been activated.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &wizard, kEventWaitMs);
        const auto focused = [&wizard] {
            QWidget *widget = QApplication::focusWidget();
            if (widget == wizard.button(QWizard::FinishButton))
                return QStringLiteral("Finish");
            if (widget == wizard.button(QWizard::CancelButton))
                return QStringLiteral("Cancel");
            return widget ? widget->objectName() : QString();
        };
        walked << focused();
        // Sixteen Tab presses cover the sixteen stops from edtTitle to Cancel once and wrap back
        // to edtTitle; one Backtab then returns to Cancel, giving eighteen entries in all.
        for (int step = 0; step < 16; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << focused();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        walked << focused();

        // The notes' tabs, outside the Tab chain, answer their accelerators.
        auto *tabs = in<QTabWidget>(wizard, "pgcNotes");
        // Alt+P and Alt+E are sent to whatever holds focus; the tab widget must react although its
        // tabs are not Tab stops.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsPreview"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tsEditor"));
    });
    w.click("btnEdit");
    QCOMPARE(w.opened, 1);
    // Back is disabled and skipped; after Cancel the walk starts again.
    QCOMPARE(walked, (QStringList{"edtTitle", "edtVersion", "edtDate", "edtSection", "edtOrder", "edtFilename",
                                  "btnBrowse", "cbFull", "edtSize", "btnCompute", "edtNotes", "btnBold", "btnItalic",
                                  "btnUnderscore", "Finish", "Cancel", "edtTitle", "Cancel"}));
}

// The Section label and the Browse button stand apart from the fields
// beside them.
void TestItemsTab::wizardLabelsAndButtonsKeepApart()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.driveWizard([&](TfmItemWiz &wizard) {
        const auto rectOf = [&wizard](const QWidget *widget) {
            // Maps the widget's top-left corner into wizard coordinates so that widgets in
            // different layouts can be compared.
            return QRect(widget->mapTo(&wizard, QPoint(0, 0)), widget->size());
        };
        const auto gap = [&](const QWidget *left, const QWidget *right) {
            // QRect::right() is left + width - 1, hence the -1. A field at x 10 with width 50 ends
            // at 59; a button at 64 leaves a gap of 64 - 59 - 1 = 4 pixels.
            return rectOf(right).left() - rectOf(left).right() - 1;
        };
        const QLabel *section = nullptr;
        // The Section label has no object name to look up, so it is found by its text.
        for (const QLabel *label : wizard.findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("Section"))
                section = label;
        }
        QVERIFY(section);
        QVERIFY(section->width() >= section->sizeHint().width());
        QVERIFY(gap(section, in<QLineEdit>(wizard, "edtSection")) >= 4);
        QVERIFY(gap(in<QLineEdit>(wizard, "edtFilename"), in<QWidget>(wizard, "btnBrowse")) >= 4);
    });
    w.click("btnNew");
    QCOMPARE(w.opened, 1);
}

void TestItemsTab::cancelAfterChangesLeavesItem_data()
{
    QTest::addColumn<int>("how");
    // The three ways to leave the wizard without storing: the Cancel button, Escape in a field,
    // and closing the window.
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void TestItemsTab::cancelAfterChangesLeavesItem()
{
    QFETCH(int, how);
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    w.add(2, "Two");
    const QList<QVariantList> before = tableContents(w.tFiles());
    w.driveWizard([&](TfmItemWiz &wizard) {
        // Title, order, check box and notes are all changed before leaving, so any of them
        // reaching the table would break the snapshot comparison.
        QTest::keyClicks(in<QLineEdit>(wizard, "edtTitle"), " changed");
        in<QSpinBox>(wizard, "edtOrder")->setValue(0);
        in<QCheckBox>(wizard, "cbFull")->click();
        QTest::keyClicks(in<QPlainTextEdit>(wizard, "edtNotes"), "notes");
        if (how == 0)
            QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(in<QLineEdit>(wizard, "edtTitle"), Qt::Key_Escape);
        else
            wizard.close();
        QVERIFY(!wizard.isVisible());
    });
    w.click("btnEdit");
    QCOMPARE(w.opened, 1);
    QCOMPARE(tableContents(w.tFiles()), before);
}

void TestItemsTab::deleteAnsweredCancelAndOk()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    w.add(2, "Two");
    w.add(3, "Three");
    // Focusing a record makes it the table's current row, and back.
    const QRect second = w.grid()->visualRect(w.tab->model()->index(1, 0));
    QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(w.tFiles().currentRow(), 1);
    w.tFiles().setCurrentRow(0);
    QCOMPARE(w.grid()->currentIndex().row(), 0);
    w.tFiles().setCurrentRow(1);

    // A pending setting stays pending: Delete posts nothing.
    w.click("cbBulletItems");
    const QString question = QStringLiteral("Are you sure you wish to delete this item?");
    w.prompts.expectMessage(MessageIcon::Question, question, wf::Answer::Cancel);
    w.click("btnDelete");
    QCOMPARE(w.shown(), (QStringList{"One", "Two", "Three"}));
    // The question offers OK and Cancel, and the Cancel answer leaves all three rows.
    QCOMPARE(w.prompts.shown().last().buttons, wf::MessageButtons::OkCancel);

    // The grid does not move the table while the table removes the row.
    QSignalSpy moves(&w.tFiles(), &DataTable::currentRowChanged);
    w.prompts.expectMessage(MessageIcon::Question, question, wf::Answer::Ok);
    w.click("btnDelete");
    QCOMPARE(moves, QList<QVariantList>{{1}});
    QCOMPARE(w.shown(), (QStringList{"One", "Three"}));
    QCOMPARE(w.tFiles().currentRow(), 1);
    QCOMPARE(w.grid()->currentIndex().row(), 1);
    QVERIFY(w.tSettings().isEditing());

    // With an empty table, the confirmation is still asked and answering OK ends in an error
    // message; verifyAllUsed proves both scripted prompts were consumed.
    w.tFiles().clear();
    w.prompts.expectMessage(MessageIcon::Question, question, wf::Answer::Ok);
    w.prompts.expectMessage(MessageIcon::Error, "tFiles: Cannot perform this operation on an empty dataset.");
    w.click("btnDelete");
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestItemsTab::descendingResortsGridAndList()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(2, "Two");
    w.add(1, "One");
    w.add(3, "Three");
    auto *ascend = w.find<QRadioButton>("rbAscend");
    auto *descend = w.find<QRadioButton>("rbDescend");
    QVERIFY(ascend->isChecked() && !descend->isChecked());
    QCOMPARE(w.shown(), (QStringList{"One", "Two", "Three"}));

    // Clicking the checked button does nothing: the pending toggle stays pending.
    w.click("cbLinksInTitle");
    w.click("rbAscend");
    QVERIFY(w.tSettings().isEditing());

    // Choosing Descend posts the settings table, storing SortDescend together with the pending
    // LinksInTitle, and resorts the grid in Order: 3, 2, 1.
    w.click("rbDescend");
    QVERIFY(descend->isChecked() && !ascend->isChecked());
    QCOMPARE(w.shown(), (QStringList{"Three", "Two", "One"}));
    QCOMPARE(w.shown(0), (QStringList{"3", "2", "1"}));
    QVERIFY(!w.tSettings().isEditing());
    QVERIFY(w.tSettings().yesNo(u"SortDescend"));
    QVERIFY(w.tSettings().yesNo(u"LinksInTitle"));
    // The link list built from the stored settings and files must follow the same descending order
    // as the grid.
    const QStringList list = wf::buildLinkList(wf::LinkListSettings::fromTable(w.tSettings()), w.tFiles());
    const auto at = [&](const char *title) {
        // Finds the first list line containing the title; a missing title gives -1 and fails the
        // ordering check.
        return list.indexOf(QRegularExpression(QStringLiteral(".*%1.*").arg(QLatin1String(title))));
    };
    QVERIFY(at("Three") >= 0 && at("Three") < at("Two") && at("Two") < at("One"));

    w.click("rbAscend");
    QCOMPARE(w.shown(), (QStringList{"One", "Two", "Three"}));
    QVERIFY(!w.tSettings().yesNo(u"SortDescend"));
}

void TestItemsTab::bulletToggleIsPostedBeforeNew()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    bool settingsPending = true;
    bool bullets = false;
    QString startFolder;
    // A recording hook in place of the wizard captures the settings state at the moment New opens
    // it.
    w.tab->setShowItemWizard([&](bool, DataTable &, const QString &folder) {
        settingsPending = w.tSettings().isEditing();
        bullets = w.tSettings().yesNo(u"BulletItems");
        startFolder = folder;
    });
    QVERIFY(!w.find<QCheckBox>("cbBulletItems")->isChecked());
    w.click("cbBulletItems");
    QVERIFY(w.tSettings().isEditing());
    w.click("btnNew");
    // New posts the pending bullet toggle before it calls the hook, and the hook's start folder is
    // the LocalFileDirectory setting.
    QVERIFY(!settingsPending);
    QVERIFY(bullets);
    QCOMPARE(startFolder, w.tSettings().text(u"LocalFileDirectory"));
}

void TestItemsTab::doubleClickIsEdit()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    QList<bool> editing;
    w.tab->setShowItemWizard([&](bool e, DataTable &, const QString &) { editing << e; });
    const QPoint onRecord = w.grid()->visualRect(w.tab->model()->index(0, 0)).center();
    // A point near the bottom of the viewport, below the only record, to show that a double click
    // on empty grid space also edits.
    const QPoint belowRecords(5, w.grid()->viewport()->height() - 5);
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, onRecord);
    QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, belowRecords);
    QCOMPARE(editing, (QList<bool>{true, true}));
    // Neither double click added a record; both opened the hook in edit mode.
    QCOMPARE(w.tFiles().rowCount(), 1);
}

void TestItemsTab::keysRunTheToolBarCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Each row gives a key with its modifiers, what the hook recorded ("new", "edit" with the
    // title, or empty when Delete ran instead), and the titles left afterwards.
    QTest::addColumn<QString>("wizard"); // how the wizard was opened, empty when it was not
    QTest::addColumn<QStringList>("left");

    const QStringList both{"One", "Two"};
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "edit Two" << both;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "edit Two"
                                  << both;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers() << "new" << both;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << "" << QStringList{"One"};
    QTest::newRow("Alt+N") << int(Qt::Key_N) << Qt::KeyboardModifiers(Qt::AltModifier) << "new" << both;
    QTest::newRow("Alt+E") << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::AltModifier) << "edit Two" << both;
    QTest::newRow("Alt+D") << int(Qt::Key_D) << Qt::KeyboardModifiers(Qt::AltModifier) << "" << QStringList{"One"};
}

// The keys of the grid, and the tool bar's accelerators (which no menu of
// the window shares), run the tool bar's commands on the current item.
void TestItemsTab::keysRunTheToolBarCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, wizard);
    QFETCH(QStringList, left);

    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    w.add(2, "Two");
    QStringList opened;
    w.tab->setShowItemWizard([&](bool editing, DataTable &t, const QString &) {
        opened << (editing ? QStringLiteral("edit ") + t.text(u"Title") : QStringLiteral("new"));
    });
    // Only the Delete rows expect the confirmation, answered OK.
    if (wizard.isEmpty())
        w.prompts.expectMessage(MessageIcon::Question, "Are you sure you wish to delete this item?", wf::Answer::Ok);
    w.window.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &w.window, kEventWaitMs);
    w.grid()->setFocus();
    // The last added record, Two, is current, so edits name Two and Delete removes it.
    QCOMPARE(w.tFiles().currentRow(), 1);

    QTest::keyClick(w.grid(), Qt::Key(key), modifiers);
    // An accelerator presses its button, which reports the click once it is released.
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty() || !w.prompts.shown().isEmpty(), kEventWaitMs);
    QCOMPARE(opened, wizard.isEmpty() ? QStringList() : QStringList{wizard});
    QCOMPARE(w.shown(), left);
    QVERIFY(w.prompts.verifyAllUsed());
}

void TestItemsTab::notesButtonsAndPreview()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.driveWizard([&](TfmItemWiz &wizard) {
        auto *notes = in<QPlainTextEdit>(wizard, "edtNotes");
        notes->setPlainText(QStringLiteral("xabcx\nsecond"));
        // Italic without a selection leaves the notes unchanged.
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnItalic"), Qt::LeftButton); // no selection
        QCOMPARE(notes->toPlainText(), QStringLiteral("xabcx\nsecond"));
        QTextCursor cursor = notes->textCursor();
        // Positions 1 to 4 select "abc" inside "xabcx", and Bold wraps exactly that span in b
        // tags.
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        notes->setTextCursor(cursor);
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnBold"), Qt::LeftButton);
        QCOMPARE(notes->toPlainText(), QStringLiteral("x<b>abc</b>x\nsecond"));

        auto *tabs = in<QTabWidget>(wizard, "pgcNotes");
        auto *view = in<wf::MarkupViewer>(wizard, "edtView");
        // Index 1 is the Preview page, which renders the markup; its plain text has no tags.
        tabs->setCurrentIndex(1);
        QCOMPARE(view->toPlainText(), QStringLiteral("xabcx\nsecond"));
        QTextCursor bold(view->document());
        // charFormat gives the format of the character before the cursor; at position 2 that is
        // the a at index 1, inside the bold run.
        bold.setPosition(2);
        QCOMPARE(bold.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(notes->toPlainText(), QStringLiteral("x<b>abc</b>x\nsecond"));

        // Nothing is fetched for the viewer, not even a file beside us.
        const QString picture = w.dir.filePath("picture.png");
        // Writes a real picture file beside the test, so a null resource below means the viewer
        // loads nothing, not that the file was missing.
        QImage(4, 4, QImage::Format_RGB32).save(picture);
        const QVariant loaded = view->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture));
        QVERIFY(loaded.value<QPixmap>().isNull());
    });
    w.click("btnNew");
    QCOMPARE(w.opened, 1);
    // The wizard was destroyed without Finish, so New stored no record.
    QCOMPARE(w.tFiles().rowCount(), 0);
}

void TestItemsTab::browseFillsFileFields()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    const QString chosen = w.dir.filePath("Files/setup.exe");
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    // The expected date is taken from the file system after writing, so the check follows the
    // file's actual modification time.
    const QDate changed = QFileInfo(chosen).lastModified().date();
    const QString gone = w.dir.filePath("Files/gone.exe");
    // Creates gone.exe as a link to a file that does not exist, so choosing it in Browse cannot be
    // read.
    QVERIFY(QFile::link(w.dir.filePath("Files/nothing.exe"), gone));

    w.driveWizard([&](TfmItemWiz &wizard) {
        QTest::keyClicks(in<QLineEdit>(wizard, "edtVersion"), "1.0");
        w.prompts.expectOpen(chosen);
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnBrowse"), Qt::LeftButton);
        QCOMPARE(in<QLineEdit>(wizard, "edtFilename")->text(), QStringLiteral("setup.exe"));
        QCOMPARE(in<QLineEdit>(wizard, "edtSize")->text(), QStringLiteral("3"));
        // Browse fills name, size in bytes and date in d/M/yyyy form, and leaves the typed version
        // alone.
        QCOMPARE(in<QLineEdit>(wizard, "edtDate")->text(), changed.toString(u"d/M/yyyy"));
        QCOMPARE(in<QLineEdit>(wizard, "edtVersion")->text(), QStringLiteral("1.0"));
        // No checksum while the Setup does not show them: Compute takes it,
        // into a field that is read-only.
        auto *checksum = in<QLineEdit>(wizard, "edtChecksum");
        const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QCOMPARE(checksum->text(), QString());
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnCompute"), Qt::LeftButton);
        QCOMPARE(checksum->text(), abc);
        QVERIFY(checksum->isReadOnly());
        // Rewriting the file with four bytes and pressing Compute again must give a new checksum,
        // so Compute reads the file each time.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abcd");
        file.close();
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnCompute"), Qt::LeftButton);
        QCOMPARE(checksum->text(), QStringLiteral("88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589"));

        w.prompts.expectOpen(gone);
        // Browsing to the dangling link ends in an error message and keeps the earlier file name.
        w.prompts.expectAnyMessage(MessageIcon::Error);
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnBrowse"), Qt::LeftButton);
        QCOMPARE(in<QLineEdit>(wizard, "edtFilename")->text(), QStringLiteral("setup.exe"));
    });
    w.click("btnNew");
    QVERIFY(w.prompts.verifyAllUsed());
    // The first prompt shown was the open dialog, started in the LocalFileDirectory setting.
    QCOMPARE(w.prompts.shown().first().options.folder, w.tSettings().text(u"LocalFileDirectory"));

    // Shown, Browse takes the checksum with the file.
    w.tSettings().edit();
    w.tSettings().setYesNo(u"ChecksumTagShow", true);
    w.tSettings().post();
    w.driveWizard([&](TfmItemWiz &wizard) {
        w.prompts.expectOpen(chosen);
        QTest::mouseClick(in<QAbstractButton>(wizard, "btnBrowse"), Qt::LeftButton);
        QCOMPARE(in<QLineEdit>(wizard, "edtChecksum")->text(),
                 QStringLiteral("88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589"));
    });
    w.click("btnNew");
    QVERIFY(w.prompts.verifyAllUsed());
}

// Files dropped from a file manager become items, after the confirmation
// list; a drop of anything but local files is refused.
void TestItemsTab::dropOntoGridAddsItems()
{
    Window w;
    if (QTest::currentTestFailed())
        return;
    w.add(1, "One");
    const QString local = w.tSettings().text(u"LocalFileDirectory");
    const QString first = QDir(local).filePath("app-1.0.zip");
    const QString second = QDir(local).filePath("app-1.0.tar.gz");
    QVERIFY(testfiles::writeBytes(first, "zip"));
    QVERIFY(testfiles::writeBytes(second, "tar"));
    // Sends drag enter and drop events straight to the viewport, without a real drag, and reports
    // whether both were accepted.
    const auto drop = [&](const QList<QUrl> &urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = w.grid()->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.grid()->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.grid()->viewport(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    };

    // A web address is refused at once, and the table keeps its single row.
    QVERIFY(!drop({QUrl("https://example.com/app.zip")}));
    QCOMPARE(w.tFiles().rowCount(), 1);
    // The confirmation list of the new rows is scripted to be accepted.
    w.prompts.expectConfirmRows(true);
    QVERIFY(drop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QVERIFY(w.prompts.verifyAllUsed());
    // Both names give the title app and the version 1.0, and row 2 ends up current in table and
    // grid.
    QCOMPARE(w.shown(), (QStringList{"One", "app", "app"}));
    QCOMPARE(w.shown(6), (QStringList{"", "1.0", "1.0"}));
    QCOMPARE(w.tFiles().currentRow(), 2);
    QCOMPARE(w.grid()->currentIndex().row(), 2);
}

// Check Files on Server from the Items tab: each item's file in the upload
// folder gives its row a mark and a hint; a link to another site, none.
void TestItemsTab::checkFilesMarksTheGrid()
{
    FtpTestServer server;
    // The server is started with its hash option, so it can report checksums for comparison.
    QVERIFY2(server.start({"--hash"}), qPrintable(server.errorString()));
    QVERIFY(QDir(server.filePath(QString())).mkpath("files"));
    QVERIFY(testfiles::writeBytes(server.filePath("files/good.zip"), "abc"));
    QVERIFY(testfiles::writeBytes(server.filePath("files/short.zip"), "ab"));
    QVERIFY(testfiles::writeBytes(server.filePath("files/changed.zip"), "abd"));
    QVERIFY(testfiles::writeBytes(server.filePath("files/vague.zip"), "abc"));
    // SHA-256 of the three bytes abc, written below as the item checksum; good.zip matches it,
    // changed.zip holds abd and does not.
    const QString abc = QString::fromLatin1(QCryptographicHash::hash("abc", QCryptographicHash::Sha256).toHex());

    using Mark = wf::ItemTableModel::FileMark;
    struct Row
    {
        const char *fileName;
        const char *size;
        bool full;
        Mark mark;
        const char *hint;
    };
    // short.zip differs in size (2 bytes against 3), changed.zip in checksum, vague.zip has a size
    // that is no number and no checksum, and the link row is full and on another site.
    const QList<Row> rows = {
        {"good.zip", "3", false, Mark::Present, "good.zip is on the server, of the item's size and SHA-256"},
        {"gone.zip", "3", false, Mark::Missing, "gone.zip is not on the server"},
        {"short.zip", "3", false, Mark::Differs, "short.zip has 2 Bytes on the server, the item says 3"},
        {"changed.zip", "3", false, Mark::Differs, "changed.zip has the SHA-256 "},
        {"vague.zip", "about 3", false, Mark::Unknown, "vague.zip is on the server, but it cannot be compared"},
        {"https://elsewhere.example/x.zip", "3", true, Mark::None, ""},
    };
    Window w;
    w.pointAt(server.host(), FtpTestServer::kUser, FtpTestServer::kPassword);
    w.tSettings().edit();
    w.tSettings().setText(u"Directory", "files");
    w.tSettings().post();
    for (int i = 0; i < rows.size(); ++i) {
        // Orders run from 6 down to 1, so the grid shows the rows in reverse; the check below
        // therefore finds each row's expectation by file name, not by position.
        w.add(rows.size() - i, QString::fromLatin1(rows.at(i).fileName));
        w.tFiles().edit();
        w.tFiles().setText(u"FileName", QString::fromLatin1(rows.at(i).fileName));
        w.tFiles().setText(u"Size", QString::fromLatin1(rows.at(i).size));
        // A Size that is no size and no Checksum: nothing to compare.
        const bool vague = rows.at(i).mark == Mark::Unknown;
        // The link and the vague row get no checksum; all others carry that of abc.
        w.tFiles().setText(u"Checksum", rows.at(i).full || vague ? QString() : abc);
        w.tFiles().setYesNo(u"Full", rows.at(i).full);
        w.tFiles().post();
    }
    w.click("btnCheckFiles");
    QVERIFY(w.prompts.verifyAllUsed());
    const wf::ItemTableModel &model = *w.tab->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const QString fileName = w.tFiles().rowText(row, w.tFiles().field(u"FileName")).toString();
        const auto expected = std::find_if(rows.cbegin(), rows.cend(),
                                           [&](const Row &r) { return fileName == QLatin1String(r.fileName); });
        QVERIFY(expected != rows.cend());
        QCOMPARE(static_cast<Mark>(index.data(wf::ItemTableModel::FileMarkRole).toInt()), expected->mark);
        const QString hint = index.data(Qt::ToolTipRole).toString();
        // An empty expected hint requires an empty tooltip; otherwise the tooltip must start with
        // it.
        QVERIFY2(*expected->hint ? hint.startsWith(QLatin1String(expected->hint)) : hint.isEmpty(), qPrintable(hint));
    }
    // Five files are counted: the link to another site is left out of the check.
    QVERIFY(w.session.lTrace().lines().contains(
        "Checked 5 files in files on the server: 1 present, 1 missing, 1 of another size, 1 with another checksum, 1 "
        "that cannot be compared"));
    // Under a real display, the marks as the user sees them.
    const QString shot = qEnvironmentVariable("WF_SCREENSHOT");
    // The screenshot is taken only when WF_SCREENSHOT names a file.
    if (!shot.isEmpty()) {
        w.window.resize(1100, 520);
        QVERIFY(w.window.grab().save(shot));
    }
}

// Another name typed into File / Link takes that file's Size and (the old
// one having had one) Checksum; a name with no file clears both and says
// why. The read-only Checksum takes no keyboard focus.
void TestItemsTab::fileChangeRecomputesSizeAndChecksum()
{
    Window w;
    // Two local files of three and four bytes, for the size and checksum the wizard should take
    // from them.
    QVERIFY(testfiles::writeBytes(w.dir.filePath("Files/one.zip"), "abc"));
    QVERIFY(testfiles::writeBytes(w.dir.filePath("Files/two.zip"), "abcd"));
    w.add(1, "One");
    w.tFiles().edit();
    w.tFiles().setText(u"FileName", "one.zip");
    w.tFiles().setText(u"Size", "3");
    w.tFiles().setText(u"Checksum", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    w.tFiles().post();
    w.driveWizard([&](TfmItemWiz &wizard) {
        auto *name = in<QLineEdit>(wizard, "edtFilename");
        auto *size = in<QLineEdit>(wizard, "edtSize");
        auto *checksum = in<QLineEdit>(wizard, "edtChecksum");
        // The read-only checksum field is not a focus stop, consistent with its absence from the
        // Tab walk above.
        QCOMPARE(checksum->focusPolicy(), Qt::NoFocus);
        name->setText("two.zip");
        // setText alone does not emit editingFinished, which the wizard reacts to, so the signal
        // is emitted by hand.
        emit name->editingFinished();
        QCOMPARE(size->text(), QStringLiteral("4"));
        QCOMPARE(checksum->text(), QStringLiteral("88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589"));
        // A name with no file behind it clears both fields and shows the note explaining why.
        name->setText("gone.zip");
        emit name->editingFinished();
        QCOMPARE(size->text(), QString());
        QCOMPARE(checksum->text(), QString());
        auto *note = in<QLabel>(wizard, "lblFileNote");
        QVERIFY(!note->isHidden());
        QVERIFY2(note->text().startsWith("Size and Checksum cleared: there is no file "), qPrintable(note->text()));
    });
    w.click("btnEdit");
    QVERIFY(w.prompts.verifyAllUsed());
}

// Creates the application object that the widgets need and runs each private slot of TestItemsTab
// as a test.
QTEST_MAIN(TestItemsTab)
#include "tst_itemstab.moc"
