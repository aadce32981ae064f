/*
 * Tests item editing and the helpers around it: ItemWizard filling and storing pages in an items
 * DataTable, the notes markup and its preview, the grid model and band layout that show the table,
 * titles and versions taken from file names, FileHasher checksums, and Session's Add from Files
 * flow. Most tests either build a bare table with itemsTable or start a wf::Session in a temporary
 * folder, then compare whole columns read back with column. ScriptedPrompts answers dialogs and
 * questions; each answer must be queued before the call that asks for it, and verifyAllUsed checks
 * that every queued answer was used. The Size and Date of a new item copy the style of the items
 * already listed, which SizeStyle and DateStyle check directly.
 */
#include "ScriptedPrompts.h"
#include "TableContents.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include "app/Session.h"
#include "command/FileHasher.h"
#include "items/BandLayout.h"
#include "items/FileItems.h"
#include "items/ItemTableModel.h"
#include "items/ItemWizard.h"
#include "items/NotesText.h"
#include "items/PreviewMarkup.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/DateStyle.h"
#include "model/ItemSize.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using wf::Answer;
using wf::DataTable;
using wf::Emphasis;
using wf::ItemPage;
using wf::ItemWizard;
using wf::MessageIcon;

namespace {

// tFiles ordered ascending, with an item per (order, title).
std::unique_ptr<DataTable> itemsTable(const QList<QPair<int, QString>> &items = {})
{
    // Ascending order is set before any insert, so each posted row takes its place by Order and
    // row 0 holds the lowest Order.
    std::unique_ptr<DataTable> t(wf::newItemsTable());
    t->setSortDescending(false);
    // Each pair becomes one posted item with only Order and Title set; every other field keeps the
    // table's default.
    for (const auto &[order, title] : items) {
        t->insert();
        t->setInteger(u"Order", order);
        t->setText(u"Title", title);
        t->post();
    }
    return t;
}

// Reads one field as text from every row, in row order, so a test can compare a whole column at
// once, e.g. Order as {"1", "2", "2", "3"}.
QStringList column(const DataTable &t, const QString &field)
{
    QStringList values;
    for (int row = 0; row < t.rowCount(); ++row)
        values << DataTable::textOf(t.rowValue(row, t.field(field)));
    return values;
}

// An item with every page field filled, its notes holding a CR LF line break, so a store followed
// by initialPage can be compared field by field.
ItemPage fullPage()
{
    ItemPage page;
    page.order = 7;
    page.section = QStringLiteral("Tools");
    page.title = QStringLiteral("Alpha");
    page.version = QStringLiteral("1.2");
    page.date = QStringLiteral("3/5/2005");
    page.notes = QStringLiteral("First\r\nSecond");
    page.fileName = QStringLiteral("alpha.zip");
    page.full = true;
    page.size = QStringLiteral("20 KB");
    return page;
}

} // namespace

class TestItems : public QObject
{
    Q_OBJECT

private slots:
    void wrapSelection_data();
    void wrapSelection();
    void previewTextOfTwoLines();
    void previewMarkup_data();
    void previewMarkup();
    void completeness_data();
    void completeness();
    void filling();
    void pageIsFilledOncePerOpening();
    void orderFromText_data();
    void orderFromText();
    void storingCutsWidthsAndKeepsEqualOrders();
    void storingAChangedItemMovesIt();
    void browse();
    void browseFileAbove4GB();
    void browseFileThatCannotBeExamined();
    void gridModelFollowsTable();
    void bandLayout();
    void namesOfFiles_data();
    void namesOfFiles();
    void checksumOfKnownFiles();
    void addFromFiles_data();
    void addFromFiles();
    void addFromFilesAsksAndRefuses();
    void addingAListedFileAsks_data();
    void addingAListedFileAsks();
    void sizeStyleFollowsList_data();
    void sizeStyleFollowsList();
    void dateStyleFollowsList_data();
    void dateStyleFollowsList();
    void checksumOnlyWhenShown();
};

// Offsets are either editor positions, where a line break is one character, or positions in the
// stored notes, where CR LF is two. The same selection "b, break, c" is therefore start 1, length
// 3 in the editor but length 4 in the notes. Editor line breaks, including the paragraph separator
// U+2029, come out as CR LF inside the wrapped text.
void TestItems::wrapSelection_data()
{
    QTest::addColumn<bool>("inEditor"); // offsets in the editor's positions, else in the CR LF notes
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<Emphasis>("emphasis");
    QTest::addColumn<QString>("expected"); // empty: nothing happens

    QTest::newRow("example") << true << "xabcx" << 1 << 3 << Emphasis::Bold << "x<b>abc</b>x";
    QTest::newRow("italic, all") << true << "abc" << 0 << 3 << Emphasis::Italic << "<i>abc</i>";
    QTest::newRow("underscore, at end") << true << "ab" << 1 << 1 << Emphasis::Underscore << "a<u>b</u>";
    QTest::newRow("across a line break") << true << "ab\ncd" << 1 << 3 << Emphasis::Bold << "a<b>b\r\nc</b>d";
    QTest::newRow("after two line breaks")
        << true << "ab\ncd\nef" << 6 << 2 << Emphasis::Bold << "ab\r\ncd\r\n<b>ef</b>";
    QTest::newRow("paragraph separator") << true << QStringLiteral("ab\u2029cd") << 2 << 3 << Emphasis::Italic
                                         << "ab<i>\r\ncd</i>";
    QTest::newRow("notes offsets count CR LF twice")
        << false << "ab\r\ncd" << 1 << 4 << Emphasis::Bold << "a<b>b\r\nc</b>d";
    // A zero length gives no result; the test maps that to the empty expected string.
    QTest::newRow("no selection") << true << "xabcx" << 2 << 0 << Emphasis::Bold << "";
}

void TestItems::wrapSelection()
{
    QFETCH(bool, inEditor);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(Emphasis, emphasis);
    QFETCH(QString, expected);
    // The flag picks which offset convention the row uses; an empty optional is compared as an
    // empty string, which is how the "no selection" row passes.
    const std::optional<QString> wrapped = inEditor ? wf::NotesText::wrapEditorSelection(text, start, length, emphasis)
                                                    : wf::NotesText::wrapSelection(text, start, length, emphasis);
    QCOMPARE(wrapped.value_or(QString()), expected);
}

// Every CR LF becomes <br />, including two in a row and one at the end. The last check shows that
// the notes string itself still holds its CR LF afterwards.
void TestItems::previewTextOfTwoLines()
{
    const QString notes = QStringLiteral("a\r\nb");
    QCOMPARE(wf::NotesText::previewText(notes), QStringLiteral("a<br />b"));
    QCOMPARE(wf::NotesText::previewText(QStringLiteral("a\r\n\r\nb\r\n")), QStringLiteral("a<br /><br />b<br />"));
    QCOMPARE(notes, QStringLiteral("a\r\nb"));
}

// Only b, i, u, br and font with face, size and color survive. Tag names and attribute names come
// out in lower case, values are re-quoted with double quotes and escaped, and other attributes
// such as onclick are dropped. Any other tag is removed but its text stays, so the mixed row keeps
// "link", "s", "c" and "p" and yields "linkscp.". A bare <, >, & or quote is escaped, and an
// unfinished reference such as "&nope" becomes "&amp;nope".
void TestItems::previewMarkup_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("html");

    QTest::newRow("emphasis in any case") << "<B>x</B><I>y</i><u>z</U>"
                                          << "<b>x</b><i>y</i><u>z</u>";
    QTest::newRow("line breaks") << "a<br>b<BR/>c<br />d</br>"
                                 << "a<br />b<br />c<br />d";
    QTest::newRow("font attributes") << "<FONT Face=\"Arial\" SIZE=4 color='#ff0000' onclick=\"x()\">t</Font>"
                                     << "<font face=\"Arial\" size=\"4\" color=\"#ff0000\">t</font>";
    // The double quote inside the single-quoted face value becomes &quot;, so it cannot end the
    // attribute and start an onmouseover.
    QTest::newRow("attribute values stay values")
        << "<font face='x\" onmouseover=\"y' color=a&b>t</font>"
        << "<font face=\"x&quot; onmouseover=&quot;y\" color=\"a&amp;b\">t</font>";
    QTest::newRow("other tags left out")
        << "<img src=\"http://example.com/x.png\"><a href=\"file:///etc/passwd\">link</a><script>s</script>"
           "<table><tr><td>c</td></tr></table><style>p</style><link rel=stylesheet href=x.css>."
        << "linkscp.";
    QTest::newRow("text that is no tag") << "a < b > c & d \"q\" <bx <3 a<b"
                                         << "a &lt; b &gt; c &amp; d &quot;q&quot; &lt;bx &lt;3 a&lt;b";
    QTest::newRow("character references") << "&amp;&#233;&#xE9;&eacute;&nope"
                                          << "&amp;&#233;&#xE9;&eacute;&amp;nope";
}

void TestItems::previewMarkup()
{
    QFETCH(QString, markup);
    QFETCH(QString, html);
    QCOMPARE(wf::PreviewMarkup::toHtml(markup), html);
}

// Only the empty title is incomplete; a single blank already counts as a title.
void TestItems::completeness_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("complete");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " " << true;
    QTest::newRow("one character") << "x" << true;
}

void TestItems::completeness()
{
    QFETCH(QString, title);
    QFETCH(bool, complete);
    QCOMPARE(ItemWizard::isComplete(title), complete);
}

// A wizard in edit mode overwrites the current item "One" with fullPage(). A wizard in new mode
// then starts from a blank page whose only field set is order 1.
void TestItems::filling()
{
    auto t = itemsTable({{1, "One"}});
    ItemWizard(*t, true, QString()).store(fullPage());

    ItemPage fresh;
    fresh.order = 1;
    QCOMPARE(ItemWizard(*t, false, QString()).initialPage(), fresh);
    QCOMPARE(ItemWizard(*t, true, QString()).initialPage(), fullPage());

    auto empty = itemsTable();
    QCOMPARE(ItemWizard(*empty, true, QString()).initialPage(), ItemPage());
    // Edit on an empty list: Finish adds a new item.
    ItemPage typed;
    typed.title = QStringLiteral("First");
    // The typed page leaves order at its default, which is stored as Order 0.
    ItemWizard(*empty, true, QString()).store(typed);
    QCOMPARE(column(*empty, "Title"), QStringList{"First"});
    QCOMPARE(column(*empty, "Order"), QStringList{"0"});
}

// enterPage gives a page only on the first entry after opening, or after clearPageMarks. On a
// second visit it returns nothing, so what the user typed on that page is kept.
void TestItems::pageIsFilledOncePerOpening()
{
    auto t = itemsTable({{4, "Four"}});
    ItemWizard wizard(*t, true, QString());
    QCOMPARE(wizard.enterPage().value_or(ItemPage()).title, QStringLiteral("Four"));
    QVERIFY(!wizard.enterPage().has_value()); // what was typed stays
    wizard.clearPageMarks();
    QVERIFY(wizard.enterPage().has_value());
}

// Text with no digits, whether empty or a lone minus sign, gives 0; the lowest int is parsed
// exactly, without overflow.
void TestItems::orderFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("order");
    QTest::newRow("number") << "12" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("lowest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("sign only") << "-" << 0;
}

void TestItems::orderFromText()
{
    QFETCH(QString, text);
    QFETCH(int, order);
    QCOMPARE(ItemWizard::orderFromText(text), order);
}

// The page overflows Title (200), Notes (1200) and Section (130). Storing cuts them to 150, 1000
// and 120 characters. The spy records each field index written, bracketed by -1 for the new row
// buffer and for the post.
void TestItems::storingCutsWidthsAndKeepsEqualOrders()
{
    auto t = itemsTable({{1, "One"}, {2, "Two"}, {3, "Three"}});
    const QList<QVariantList> before = tableContents(*t);

    ItemPage page = fullPage();
    page.order = 2;
    page.title = QString(200, QLatin1Char('T'));
    page.notes = QStringLiteral("ab\r\n").repeated(300);
    page.section = QString(130, QLatin1Char('S'));
    QSignalSpy writes(t.get(), &DataTable::valueChanged);
    ItemWizard(*t, false, QString()).store(page);

    // Written in the wizard's order, then posted (-1).
    const QStringList order = {"Order", "Title",   "Notes",    "FileName", "Full",    "Size",
                               "Date",  "Version", "OldOrder", "Section",  "Checksum"};
    QList<int> expected{-1}; // the new row buffer
    for (const QString &field : order)
        expected << t->field(field);
    expected << -1;
    QList<int> written;
    for (const QList<QVariant> &args : writes)
        written << args.at(0).toInt();
    QCOMPARE(written, expected);

    // The new item with Order 2 is placed after the existing Order 2, at row 2, and becomes the
    // current row. "Three" moves down to row 3 unchanged.
    QCOMPARE(column(*t, "Order"), (QStringList{"1", "2", "2", "3"}));
    QCOMPARE(t->currentRow(), 2);
    QCOMPARE(t->text(u"Title"), QString(150, QLatin1Char('T')));
    QCOMPARE(t->text(u"Notes"), page.notes.left(1000));
    QCOMPARE(t->text(u"Section"), QString(120, QLatin1Char('S')));
    QCOMPARE(t->text(u"OldOrder"), QStringLiteral("2"));
    // No other item changed.
    for (int row : {0, 1})
        QCOMPARE(tableContents(*t).at(row), before.at(row));
    QCOMPARE(tableContents(*t).at(3), before.at(2));
}

// The first item is edited from Order 1 to Order 5. Its row moves to the end, its OldOrder becomes
// 5 while the other items' stay empty, and the table is left in Browse state.
void TestItems::storingAChangedItemMovesIt()
{
    auto t = itemsTable({{1, "One"}, {2, "Two"}, {3, "Three"}});
    t->setCurrentRow(0);
    ItemWizard wizard(*t, true, QString());
    ItemPage page = wizard.initialPage();
    page.order = 5;
    page.title = QStringLiteral("Last");
    wizard.store(page);
    QCOMPARE(column(*t, "Title"), (QStringList{"Two", "Three", "Last"}));
    QCOMPARE(column(*t, "OldOrder"), (QStringList{"", "", "5"}));
    QCOMPARE(t->currentRow(), 2);
    QCOMPARE(t->state(), DataTable::State::Browse);
}

// Three queued Open answers, in turn: an empty path (cancelled), a name that does not exist, and
// an empty file whose time was set to 5 March 2005, 23:30.
void TestItems::browse()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.bin");
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setFileTime(QDateTime(QDate(2005, 3, 5), QTime(23, 30)), QFileDevice::FileModificationTime));
    file.close();

    const auto t = itemsTable();
    const ItemWizard wizard(*t, false, dir.path());
    ScriptedPrompts prompts;
    prompts.expectOpen(QString());
    prompts.expectOpen(dir.filePath("missing.txt"));
    prompts.expectOpen(empty);
    QVERIFY(!wizard.browse(prompts)); // cancelled
    QVERIFY(!wizard.browse(prompts)); // nothing of that name
    const std::optional<wf::BrowsedFile> found = wizard.browse(prompts);
    QVERIFY(found);
    QCOMPARE(found->fileName, QStringLiteral("empty.bin"));
    QCOMPARE(found->size, QStringLiteral("0"));
    // With no Dates listed, the Date is written day/month with no time. Once an item with a
    // year-first Date is listed, the same file gives "2005-03-05".
    QCOMPARE(found->date, QStringLiteral("5/3/2005")); // the day only, no time
    // A list whose Dates are written year first.
    t->insert();
    t->setText(u"Date", QStringLiteral("2004-12-24"));
    t->post();
    prompts.expectOpen(empty);
    QCOMPARE(wizard.browse(prompts)->date, QStringLiteral("2005-03-05"));
    QVERIFY(prompts.verifyAllUsed());
    // The first Open dialog starts in the folder given to the wizard, and its filter includes an
    // all-files pattern.
    QCOMPARE(prompts.shown().first().options.folder, dir.path());
    QVERIFY(prompts.shown().first().options.filter.contains(QStringLiteral("(*)")));
}

// 5 000 000 000 bytes is more than 4 GiB (4 294 967 296), so the size must come through as a
// 64-bit count. The test is skipped where the file system cannot hold a file that large.
void TestItems::browseFileAbove4GB()
{
    QTemporaryDir dir;
    QFile big(dir.filePath("big.iso"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    if (!big.resize(Q_INT64_C(5000000000)))
        QSKIP("This file system cannot hold a file of 5 GB");
    big.close();
    const auto found = ItemWizard::examineFile(big.fileName());
    QVERIFY(found);
    QCOMPARE(found->size, QStringLiteral("5000000000"));
}

// The link's target never existed, so the name exists as an entry but examineFile throws. errorOf
// catches the message, which starts with the link's native path.
void TestItems::browseFileThatCannotBeExamined()
{
    // A name that exists but leads to no file, as when the file vanished
    // after the dialog closed.
    QTemporaryDir dir;
    const QString link = dir.filePath("gone.txt");
    QVERIFY(QFile::link(dir.filePath("vanished.txt"), link));
    const QString error = errorOf([&] { ItemWizard::examineFile(link); });
    QVERIFY2(error.startsWith(QStringLiteral("Cannot examine the file ") + QDir::toNativeSeparators(link) + ": "),
             qPrintable(error));
}

// The tester checks every signal the model emits as the table changes under it. titles reads
// column 1, the Title column, in the model's row order.
void TestItems::gridModelFollowsTable()
{
    auto t = itemsTable({{2, "Two"}, {1, "One"}});
    wf::ItemTableModel model(*t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto titles = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 1).data().toString();
        return out;
    };

    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Order", "Title", "Section", "File/Link", "Full", "Notes", "Version", "Date", "Size",
                                   "Checksum"}));
    QCOMPARE(titles(), (QStringList{"One", "Two"}));
    // Grid cells are for display only; changes go through the table.
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));

    // An insert, a change in place, and moves in both directions.
    ItemWizard(*t, false, QString()).store(fullPage()); // Order 7
    QCOMPARE(titles(), (QStringList{"One", "Two", "Alpha"}));
    QCOMPARE(model.index(2, 4).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(model.index(0, 4).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QCOMPARE(model.index(2, 0).data().toInt(), 7);
    QCOMPARE(model.index(2, 5).data().toString(), QStringLiteral("First\r\nSecond"));

    // The persistent index follows Alpha as its Order changes: 0 moves it to the top, and 3 moves
    // it below One (1) and Two (2). A title change alone leaves it in place.
    const QPersistentModelIndex alpha = model.index(2, 1);
    t->edit();
    t->setInteger(u"Order", 0);
    t->post();
    QCOMPARE(titles(), (QStringList{"Alpha", "One", "Two"}));
    QCOMPARE(alpha.row(), 0);
    t->edit();
    t->setInteger(u"Order", 3);
    t->post();
    QCOMPARE(titles(), (QStringList{"One", "Two", "Alpha"}));
    QCOMPARE(alpha.row(), 2);
    t->edit();
    t->setText(u"Title", QStringLiteral("Beta"));
    t->post();
    QCOMPARE(titles(), (QStringList{"One", "Two", "Beta"}));

    // Switching to descending reverses the rows. Removing the current row 1 then drops Two.
    t->setSortDescending(true);
    QCOMPARE(titles(), (QStringList{"Beta", "Two", "One"}));
    t->setCurrentRow(1);
    t->remove();
    QCOMPARE(titles(), (QStringList{"Beta", "One"}));

    // takeRowsFrom moves the rows out of the other table, which is left empty. After clear, no
    // model change is left in progress.
    auto other = itemsTable({{9, "Nine"}});
    t->takeRowsFrom(*other);
    QCOMPARE(titles(), QStringList{"Nine"});
    QCOMPARE(other->rowCount(), 0);
    t->clear();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.isChanging());
}

// With the argument 10, each band row is 10 high and a record is three rows, 30. The total width
// 737 is 37 + 200 + 300 + 200. In row 3, File/Link (173) and Full (27) share 200, and so do Size
// (70) and Checksum (130).
void TestItems::bandLayout()
{
    const wf::BandLayout layout(10);
    QList<QRect> cells;
    for (int c = 0; c < wf::BandLayout::columns().size(); ++c)
        cells << layout.cellRect(c);
    // Order | Titles (File/Link and Full share row 3) | Notes | Details (Size
    // and Checksum share row 3).
    QCOMPARE(cells, (QList<QRect>{{0, 0, 37, 30},
                                  {37, 0, 200, 10},
                                  {37, 10, 200, 10},
                                  {37, 20, 173, 10},
                                  {210, 20, 27, 10},
                                  {237, 0, 300, 30},
                                  {537, 0, 200, 10},
                                  {537, 10, 200, 10},
                                  {537, 20, 70, 10},
                                  {607, 20, 130, 10}}));
    QCOMPARE(layout.width(), 737);
    QCOMPARE(layout.recordHeight(), 30);
}

// What an item takes from a file's name: its version, and its title without
// that version.
void TestItems::namesOfFiles_data()
{
    // The rows give the rules. A version needs a dot or a v or V before it ("app-3" has none,
    // "app-v3" has 3), and a date is no version. The version must stand apart from words ("lib2.0"
    // and "1.2linux" give none). Text after it joins the title. Double extensions such as .tar.gz
    // and .tar.xz are removed whole. A name that is only a version keeps it as its title too.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("version");
    QTest::newRow("dotted") << "tool-1.2.3.zip"
                            << "tool"
                            << "1.2.3";
    QTest::newRow("v and a mark, tar.gz") << "tool_v2.0-beta.tar.gz"
                                          << "tool"
                                          << "2.0-beta";
    QTest::newRow("none") << "setup.exe"
                          << "setup"
                          << "";
    QTest::newRow("v and one number") << "app-v3.exe"
                                      << "app"
                                      << "3";
    QTest::newRow("one number is no version") << "app-3.exe"
                                              << "app-3"
                                              << "";
    QTest::newRow("a date is none") << "report-2024-05-01.pdf"
                                    << "report-2024-05-01"
                                    << "";
    QTest::newRow("platform after it") << "tool-1.2.3-linux-x86_64.tar.xz"
                                       << "tool-linux-x86_64"
                                       << "1.2.3";
    QTest::newRow("letter mark") << "tool-1.0rc1.zip"
                                 << "tool"
                                 << "1.0rc1";
    QTest::newRow("at the start, blank") << "1.4 Manual.pdf"
                                         << "Manual"
                                         << "1.4";
    QTest::newRow("in the middle, blanks") << "My Tool 2.0 Setup.exe"
                                           << "My Tool Setup"
                                           << "2.0";
    QTest::newRow("glued to a word") << "lib2.0.zip"
                                     << "lib2.0"
                                     << "";
    QTest::newRow("word after the number") << "tool-1.2linux.zip"
                                           << "tool-1.2linux"
                                           << "";
    QTest::newRow("capital V") << "Tool V10.04.1.iso"
                               << "Tool"
                               << "10.04.1";
    QTest::newRow("nothing but a version") << "1.2.3.zip"
                                           << "1.2.3"
                                           << "1.2.3";
    QTest::newRow("no extension") << "README"
                                  << "README"
                                  << "";
    QTest::newRow("all extension") << ".profile"
                                   << ".profile"
                                   << "";
    QTest::newRow("tar alone") << "tool-2.1.tar"
                               << "tool"
                               << "2.1";
}

// Both functions read the same name, so the title and the version of each row are checked
// together.
void TestItems::namesOfFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, version);
    QCOMPARE(wf::titleFromFileName(name), title);
    QCOMPARE(wf::versionFromFileName(name), version);
}

// A small file is hashed at once; a large one on the worker thread, with its
// progress ending at its size. A link is refused.
void TestItems::checksumOfKnownFiles()
{
    // The SHA-256 of "abc" is the published test value. A file that small is hashed without the
    // worker, so started is never emitted.
    QTemporaryDir dir;
    const QString small = dir.filePath("abc.txt");
    QVERIFY(testfiles::writeBytes(small, "abc"));
    wf::FileHasher hasher;
    QSignalSpy started(&hasher, &wf::FileHasher::started);
    QSignalSpy progress(&hasher, &wf::FileHasher::progress);
    QSignalSpy ended(&hasher, &wf::FileHasher::ended);
    QCOMPARE(hasher.sha256(small), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(started.size(), 0);

    QByteArray bytes;
    // Numbers are appended until the data is just past three times kWorkerThreshold, so the file
    // surely goes to the worker.
    for (int i = 0; bytes.size() < 3 * wf::FileHasher::kWorkerThreshold + 17; ++i)
        bytes += QByteArray::number(i) + ' ';
    const QString large = dir.filePath("large.bin");
    QVERIFY(testfiles::writeBytes(large, bytes));
    QCOMPARE(hasher.sha256(large),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // One started signal naming the file, progress ending at (size, size), and one ended signal.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("large.bin"));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(bytes.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(bytes.size()));
    QCOMPARE(ended.size(), 1);

    // A link to a readable file is still refused. A missing file gives a message that starts with
    // its native path.
    const QString link = dir.filePath("link.txt");
    QVERIFY(QFile::link(small, link));
    QVERIFY(errorOf([&] { hasher.sha256(link); }).contains("is a symbolic link"));
    QVERIFY(errorOf([&] {
                hasher.sha256(dir.filePath("missing"));
            }).startsWith("Cannot compute the checksum of " + QDir::toNativeSeparators(dir.filePath("missing"))));
}

void TestItems::addFromFiles_data()
{
    // Both rows add two items after the existing Orders 1 and 5, numbered 6 and 7. In ascending
    // order the first file chosen gets 6 and shows after Old 5. In descending order it gets 7, so
    // that it shows first.
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("orders");
    QTest::newRow("ascending: after the last")
        << false << QStringList{"Old 1", "Old 5", "Tool", "tool"} << QList<int>{1, 5, 6, 7};
    QTest::newRow("descending: before the first")
        << true << QStringList{"Tool", "tool", "Old 5", "Old 1"} << QList<int>{7, 6, 5, 1};
}

// Add from Files: a file of the local folder and one from elsewhere (copied
// in, with its date), titles and versions editable in the confirmation
// list, the version from the name, the Size in the list's units, no
// Checksum while the Setup does not show them, the Section of the current
// item, and the new items where the user sees the list end.
void TestItems::addFromFiles()
{
    QFETCH(bool, descending);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, orders);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    session.setSortDescending(descending);
    // Two old items: Order 1 in section Tools with size 120 KB, and Order 5 with no section and
    // 1.4 MB. These set the section source and the size units.
    for (const auto &[order, section, size] : {std::tuple{1, "Tools", "120 KB"}, std::tuple{5, "", "1.4 MB"}}) {
        session.tFiles().insert();
        session.tFiles().setInteger(u"Order", order);
        session.tFiles().setText(u"Title", QStringLiteral("Old %1").arg(order));
        session.tFiles().setText(u"Section", QString::fromLatin1(section));
        session.tFiles().setText(u"Size", QString::fromLatin1(size));
        session.tFiles().post();
    }
    // Row 0 when ascending, row 1 when descending: Old 1 either way, whose section Tools the new
    // items take.
    session.tFiles().setCurrentRow(descending ? 1 : 0); // Old 1, in section Tools
    const QString local = session.tSettings().text(u"LocalFileDirectory");
    const QString inFolder = QDir(local).filePath("tool-1.2.3.zip");
    const QString outside = elsewhere.filePath("tool_v2.0-beta.tar.gz");
    QVERIFY(testfiles::writeBytes(inFolder, "abc"));
    QVERIFY(testfiles::writeBytes(outside, QByteArray(1500, 'x')));
    // The outside file is opened for Append only to set its time; the copy made in the local
    // folder must keep that time.
    const QDateTime old(QDate(2021, 6, 1), QTime(12, 0));
    {
        QFile file(outside);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    // The callback keeps the rows as first shown, then edits the first title and the second
    // version, as a user would in the confirmation list.
    prompts.expectOpenFiles({inFolder, outside});
    QList<QStringList> listed;
    prompts.expectConfirmRows(true, [&](QList<QStringList> &rows) {
        listed = rows;
        rows[0][0] = QStringLiteral("Tool");
        rows[1][1] = QStringLiteral("2.0 beta");
    });
    QCOMPARE(session.addItemsFromFiles(), 2);
    QVERIFY(prompts.verifyAllUsed());
    QCOMPARE(prompts.shown().first().options.folder, local);
    // Sizes follow the listed units. 3 bytes is below a KB, and 1500 bytes is about 1.46 KB,
    // written "1 KB" because "120 KB" has no decimals. The version 2.0-beta comes from the file
    // name.
    QCOMPARE(listed, (QList<QStringList>{{"tool", "1.2.3", "3 bytes", "tool-1.2.3.zip"},
                                         {"tool", "2.0-beta", "1 KB", "tool_v2.0-beta.tar.gz"}}));

    const DataTable &t = session.tFiles();
    QStringList titles;
    QList<int> numbers;
    for (int row = 0; row < t.rowCount(); ++row) {
        titles << t.rowText(row, t.field(u"Title")).toString();
        numbers << t.rowValue(row, t.field(u"Order")).toInt();
    }
    QCOMPARE(titles, shown);
    QCOMPARE(numbers, orders);
    const int tool = static_cast<int>(shown.indexOf("Tool"));
    const int beta = static_cast<int>(shown.indexOf("tool"));
    const auto text = [&](int row, const char16_t *field) { return t.rowText(row, t.field(field)).toString(); };
    QCOMPARE(text(tool, u"FileName"), QStringLiteral("tool-1.2.3.zip"));
    QCOMPARE(text(tool, u"Version"), QStringLiteral("1.2.3"));
    QCOMPARE(text(tool, u"Size"), QStringLiteral("3 bytes"));
    QCOMPARE(text(tool, u"Checksum"), QString());
    QCOMPARE(text(tool, u"Section"), QStringLiteral("Tools"));
    QCOMPARE(t.rowValue(tool, t.field(u"OldOrder")).toInt(), orders.at(tool));
    QCOMPARE(text(beta, u"Version"), QStringLiteral("2.0 beta"));
    QCOMPARE(text(beta, u"Size"), QStringLiteral("1 KB"));
    // No Dates are listed, so the date is written day/month: 1 June 2021 becomes "1/6/2021".
    QCOMPARE(text(beta, u"Date"), QStringLiteral("1/6/2021"));
    // The copy in the local folder: the same bytes, and the same date.
    const QString copy = QDir(local).filePath("tool_v2.0-beta.tar.gz");
    QCOMPARE(testfiles::readBytes(copy), QByteArray(1500, 'x'));
    QCOMPARE(QFileInfo(copy).lastModified(), old);
}

// One Cancel of the list adds nothing; a file of the same name in the local
// folder is replaced only when the user says so (No skips that file alone); a folder is no file, and a
// name with a line break is refused before anything is copied.
void TestItems::addFromFilesAsksAndRefuses()
{
    // The outside a-1.0.zip (5 bytes, 2025) and the local one (3 bytes, 2024) share a name, so
    // adding it asks whether to replace. Each call below queues exactly the answers it will use.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    const QString local = session.tSettings().text(u"LocalFileDirectory");
    const QString outside = elsewhere.filePath("a-1.0.zip");
    QVERIFY(testfiles::writeBytes(outside, "newer"));
    QVERIFY(testfiles::writeBytes(QDir(local).filePath("a-1.0.zip"), "old"));
    // The file is opened read-write only to set its modification time.
    const auto stamp = [](const QString &path, const QDateTime &time) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    stamp(outside, QDateTime(QDate(2025, 3, 8), QTime(10, 0, 0)));
    stamp(QDir(local).filePath("a-1.0.zip"), QDateTime(QDate(2024, 12, 24), QTime(18, 30, 5)));

    // Cancelling the confirmation list adds nothing and asks nothing more.
    prompts.expectConfirmRows(false);
    QCOMPARE(session.addItems({outside}), 0);
    // Both files by size and date, so that the user sees which is which.
    const QString question = QStringLiteral("The local folder %1 already holds a file named a-1.0.zip (3 Bytes, "
                                            "2024-12-24 18:30:05). Replace it with %2 (5 Bytes, 2025-03-08 10:00:00)?")
                                 .arg(QDir::toNativeSeparators(local), QDir::toNativeSeparators(outside));
    // No keeps that file and adds no item for it; the rest of the batch is
    // added.
    const QString other = elsewhere.filePath("b-2.0.zip");
    QVERIFY(testfiles::writeBytes(other, "b"));
    prompts.expectConfirmRows(true);
    prompts.expectMessage(MessageIcon::Warning, question, Answer::No);
    QCOMPARE(session.addItems({outside, other}), 1);
    QCOMPARE(column(session.tFiles(), "FileName"), QStringList{"b-2.0.zip"});
    QCOMPARE(testfiles::readBytes(QDir(local).filePath("a-1.0.zip")), QByteArray("old"));
    QCOMPARE(testfiles::readBytes(QDir(local).filePath("b-2.0.zip")), QByteArray("b"));
    QCOMPARE(session.lTrace().lines().last(),
             "Kept a-1.0.zip in the local folder: no item was added for " + QDir::toNativeSeparators(outside));
    // Kept alone: nothing is added.
    prompts.expectConfirmRows(true);
    prompts.expectMessage(MessageIcon::Warning, question, Answer::No);
    QCOMPARE(session.addItems({outside}), 0);
    QCOMPARE(session.tFiles().rowCount(), 1);

    // Yes replaces the local copy with the newer bytes and adds the item, which leaves two items:
    // b and a.
    prompts.expectConfirmRows(true);
    prompts.expectMessage(MessageIcon::Warning, question, Answer::Yes);
    QCOMPARE(session.addItems({outside}), 1);
    QCOMPARE(testfiles::readBytes(QDir(local).filePath("a-1.0.zip")), QByteArray("newer"));

    // A folder is refused by name.
    QCOMPARE(errorOf([&] { session.addItems({elsewhere.path()}); }),
             "Cannot add " + QDir::toNativeSeparators(elsewhere.path()) + ": it is not a file");
    // A name that the upload could not send is refused before it is copied.
    const QString twoLines = elsewhere.filePath("a\nb.zip");
    QVERIFY(testfiles::writeBytes(twoLines, "x"));
    // The message shows the line break escaped as \x0a, and the check after it finds no copy with
    // that name in the local folder.
    QCOMPARE(errorOf([&] { session.addItems({twoLines}); }),
             "Cannot add " + QDir::toNativeSeparators(elsewhere.path()) +
                 "/a\\x0ab.zip: its name holds a control character, which the upload cannot name on a server");
    QVERIFY(!QFileInfo::exists(QDir(local).filePath("a\nb.zip")));
    QVERIFY(prompts.verifyAllUsed());
    QCOMPARE(session.tFiles().rowCount(), 2);
}

// The Size of a new item, written as the sizes of the items already listed.
void TestItems::sizeStyleFollowsList_data()
{
    // A list with no units, or with sizes that do not parse, gets plain bytes. Otherwise the unit
    // and its decimals copy an example: with "1.4 MB" listed, 1572864 bytes (exactly 1.5 MiB) is
    // written "1.5 MB", and 20000 bytes (19.53 KB) is written "20 KB". An unlisted unit takes the
    // decimals of the nearest listed one, so 3221225472 bytes (3 GiB) becomes "3.00 GB" from "1.25
    // MB". A majority of plain sizes means bytes, while a tie goes to units: 2097152 gives "2.0
    // MB".
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("an empty list: bytes") << QStringList{} << qint64(1'572'864) << "1572864";
    QTest::newRow("bytes") << QStringList{"1234", "5678"} << qint64(1'572'864) << "1572864";
    QTest::newRow("sizes that are none: bytes") << QStringList{"about 2 MB", ""} << qint64(2048) << "2048";
    QTest::newRow("MB with one decimal") << QStringList{"120 KB", "1.4 MB"} << qint64(1'572'864) << "1.5 MB";
    QTest::newRow("KB without decimals") << QStringList{"120 KB", "1.4 MB"} << qint64(20'000) << "20 KB";
    QTest::newRow("below a KB") << QStringList{"120 KB", "1.4 MB"} << qint64(300) << "300 bytes";
    QTest::newRow("a unit not listed: the nearest one's decimals")
        << QStringList{"1.25 MB"} << qint64(3'221'225'472) << "3.00 GB";
    QTest::newRow("decimal comma, no gap") << QStringList{"1,4MB"} << qint64(1'572'864) << "1,5MB";
    QTest::newRow("KiB gives MiB") << QStringList{"12 KiB"} << qint64(5'242'880) << "5 MiB";
    QTest::newRow("kB gives MB") << QStringList{"12 kB"} << qint64(5'242'880) << "5 MB";
    QTest::newRow("most write bytes") << QStringList{"1234", "5678", "1.4 MB"} << qint64(2048) << "2048";
    QTest::newRow("as many write units") << QStringList{"1234", "1.4 MB"} << qint64(2'097'152) << "2.0 MB";
}

void TestItems::sizeStyleFollowsList()
{
    QFETCH(QStringList, listed);
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    std::unique_ptr<DataTable> t = itemsTable();
    for (const QString &text : std::as_const(listed)) {
        t->insert();
        t->setText(u"Size", text);
        t->post();
    }
    // The written text must parse back to a size that matches the byte count it was written for,
    // rounding included.
    const QString written = wf::SizeStyle::of(*t).write(bytes);
    QCOMPARE(written, size);
    // What is written matches the file it was written for.
    QVERIFY(wf::ItemSize::parse(written)->matches(bytes));
}

// The Date of a new item, written as the Dates of the items already listed,
// with English month names whatever the locale.
void TestItems::dateStyleFollowsList_data()
{
    // The default is day/month with no zeros. Entries the style cannot read are ignored. Zeros are
    // kept only where a listed date shows a padded one. Month first is chosen only when a second
    // number above 12 proves it, and even then the majority can outvote it. Blanks around a date
    // are ignored.
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("date");
    QTest::newRow("an empty list") << QStringList{} << "5/3/2024";
    QTest::newRow("nothing recognised") << QStringList{"soon", "", "2024/03/05", "05/3/2024"} << "5/3/2024";
    QTest::newRow("day/month") << QStringList{"13/6/2005", "1/12/2010"} << "5/3/2024";
    QTest::newRow("day/month with zeros") << QStringList{"13/06/2005", "01/12/2010"} << "05/03/2024";
    QTest::newRow("two digits throughout: no zeros") << QStringList{"13/12/2005"} << "5/3/2024";
    QTest::newRow("day.month") << QStringList{"13.6.2005"} << "5.3.2024";
    QTest::newRow("day.month with zeros") << QStringList{"13.06.2005", "24.12.2010"} << "05.03.2024";
    QTest::newRow("ISO") << QStringList{"2005-06-13", "2010-12-01"} << "2024-03-05";
    // 6/13/2005 can only be month/day, so 5 March 2024 is written "3/5/2024".
    QTest::newRow("month/day proven by a day after 12") << QStringList{"6/13/2005", "5/6/2007"} << "3/5/2024";
    QTest::newRow("month/day unproven: day/month") << QStringList{"5/6/2007", "1/2/2008"} << "5/3/2024";
    QTest::newRow("a proven month first outvoted") << QStringList{"6/13/2005", "25/6/2007", "26/6/2007"} << "5/3/2024";
    QTest::newRow("day month-name year") << QStringList{"13 June 2005", "1 December 2010"} << "5 March 2024";
    QTest::newRow("month-name day, year") << QStringList{"June 13, 2005"} << "March 5, 2024";
    QTest::newRow("most of the list") << QStringList{"2005-06-13", "13.6.2005", "2010-12-01"} << "2024-03-05";
    QTest::newRow("blanks around") << QStringList{" 2005-06-13 "} << "2024-03-05";
}

void TestItems::dateStyleFollowsList()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, date);
    std::unique_ptr<DataTable> t = itemsTable();
    for (const QString &text : std::as_const(listed)) {
        t->insert();
        t->setText(u"Date", text);
        t->post();
    }
    // The user's locale names months in German: the new Date does not.
    const QLocale before;
    // German is set as the default locale only for the write, then restored, so the month names
    // must come from a fixed English list rather than the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString written = wf::DateStyle::of(*t).write(QDate(2024, 3, 5));
    QLocale::setDefault(before);
    QCOMPARE(written, date);
}

// Add from Files stores no Checksum while the Setup does not show the
// Checksum tag pair: the items file is as it was before checksums, byte for
// byte. Shown, the item carries its file's SHA-256.
void TestItems::checksumOnlyWhenShown()
{
    // The local file "abc", dated 7 March 2025, is added twice: first with checksums hidden, then
    // shown. Each time the items file is saved and compared byte for byte.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    const QString local = session.tSettings().text(u"LocalFileDirectory");
    const QString file = QDir(local).filePath("tool-1.2.3.zip");
    QVERIFY(testfiles::writeBytes(file, "abc"));
    const QDateTime changed(QDate(2025, 3, 7), QTime(12, 0));
    {
        QFile stamped(file);
        QVERIFY(stamped.open(QIODevice::Append));
        QVERIFY(stamped.setFileTime(changed, QFileDevice::FileModificationTime));
    }
    const QByteArray date = "7/3/2025";
    // The expected element for that file: Size "3", day/month Date "7/3/2025", version 1.2.3 and
    // an empty Image element. When checksums are shown, the Checksum element follows Image.
    const QByteArray link = "<Link><Order>1</Order><Title>tool</Title><Notes/><FileName>tool-1.2.3.zip</FileName>"
                            "<Full>False</Full><Size>3</Size><Date>" +
                            date + "</Date><Version>1.2.3</Version><Image/>";
    const QString items = dir.filePath("items.wfi");

    prompts.expectConfirmRows(true);
    QCOMPARE(session.addItems({file}), 1);
    QVERIFY(wf::SaveItemsFile(items, session.tFiles(), prompts));
    QCOMPARE(testfiles::readBytes(items), testfiles::kDeclaration + "<Links>" + link + "</Link></Links>");

    // The list is emptied so the second add writes one item again, this time with ChecksumTagShow
    // set to yes.
    session.tFiles().clear();
    session.tSettings().edit();
    session.tSettings().setYesNo(u"ChecksumTagShow", true);
    session.tSettings().post();
    prompts.expectConfirmRows(true);
    QCOMPARE(session.addItems({file}), 1);
    QVERIFY(wf::SaveItemsFile(items, session.tFiles(), prompts));
    QCOMPARE(
        testfiles::readBytes(items),
        testfiles::kDeclaration + "<Links>" + link +
            "<Checksum>ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad</Checksum></Link></Links>");
    QVERIFY(prompts.verifyAllUsed());
}

void TestItems::addingAListedFileAsks_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("No: left out") << false;
    QTest::newRow("Yes: the item updated") << true;
}

// A file that an item lists already is no second item: the user is asked
// whether that item is to be updated; a new file beside it is added.
void TestItems::addingAListedFileAsks()
{
    // The listed item has size "9 bytes" and notes "kept". Its file now holds 3 bytes, and a
    // second, unlisted file holds 2.
    QFETCH(bool, update);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    wf::Session session(dir.path(), prompts);
    session.startUp();
    DataTable &t = session.tFiles();
    t.insert();
    t.setInteger(u"Order", 1);
    t.setText(u"Title", "Tool");
    t.setText(u"Version", "1.2.3");
    t.setText(u"FileName", "tool-1.2.3.zip");
    t.setText(u"Size", "9 bytes");
    t.setText(u"Notes", "kept");
    t.post();
    const QString local = session.tSettings().text(u"LocalFileDirectory");
    const QString listed = QDir(local).filePath("tool-1.2.3.zip");
    const QString fresh = QDir(local).filePath("other-2.0.zip");
    QVERIFY(testfiles::writeBytes(listed, "abc"));
    QVERIFY(testfiles::writeBytes(fresh, "de"));

    // The question names the listed item by title and version. Only the unlisted file reaches the
    // confirmation list, whichever the answer.
    prompts.expectMessage(MessageIcon::Question,
                          "tool-1.2.3.zip is already listed as \"Tool 1.2.3\". Update that item?",
                          update ? Answer::Yes : Answer::No);
    QList<QStringList> confirmed;
    prompts.expectConfirmRows(true, [&](QList<QStringList> &rows) { confirmed = rows; });
    QCOMPARE(session.addItems({listed, fresh}), update ? 2 : 1);
    QVERIFY(prompts.verifyAllUsed());
    QCOMPARE(confirmed.size(), 1);
    QCOMPARE(confirmed.first().value(3), "other-2.0.zip");
    // Either way, one row per file: Yes updates the listed item's Size to "3", No leaves "9
    // bytes", and its Notes stay "kept".
    QCOMPARE(column(t, "FileName"), (QStringList{"tool-1.2.3.zip", "other-2.0.zip"}));
    QCOMPARE(column(t, "Size"), (QStringList{update ? "3" : "9 bytes", "2"}));
    QCOMPARE(column(t, "Notes"), (QStringList{"kept", ""}));
}

QTEST_GUILESS_MAIN(TestItems)
#include "tst_items.moc"
