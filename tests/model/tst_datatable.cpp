/*
 * Exercises DataTable, the in-memory record set behind the items and settings tables: field
 * lookup, the browse, edit and insert states, text limits, parsing from text, sorting by Order,
 * tracking of the current row, change signals and bulk replacement. Tests build tables through the
 * factories in the anonymous namespace and add rows through addItem, which follows the insert,
 * set, post sequence that every write needs. Values are read either through the current row or by
 * position through rowValue, which returns stored values and not the edit buffer. The last tests
 * cover the default settings row, posting pending edits on two tables at once, and the rules that
 * each schema row must keep.
 */
#include "TestErrors.h"

#include "base/Error.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"

#include <QDir>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using wf::DataTable;

namespace {

// Each call builds a new table and takes ownership of the pointer the factory returns, so no two
// tests share rows.
std::unique_ptr<DataTable> items()
{
    return std::unique_ptr<DataTable>(wf::newItemsTable());
}

std::unique_ptr<DataTable> settings()
{
    return std::unique_ptr<DataTable>(wf::newSettingsTable());
}

// A missing order leaves Order null, which places the row after or before all numbered rows
// depending on direction; the posted row becomes current.
void addItem(DataTable &t, std::optional<int> order, const QString &title)
{
    t.insert();
    if (order)
        t.setInteger(u"Order", *order);
    t.setText(u"Title", title);
    t.post();
}

// Reads by position rather than by moving through rows, so it shows the stored order without
// changing the current row or ending an edit.
QStringList titles(const DataTable &t)
{
    QStringList out;
    const int title = t.field(u"Title");
    for (int row = 0; row < t.rowCount(); ++row)
        out << t.rowValue(row, title).toString();
    return out;
}

} // namespace

class TestDataTable : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreFoundWithoutRegardToCase();
    void unsetFieldsReadAsEmptyAndNo();
    void textIsCutToFieldWidth_data();
    void textIsCutToFieldWidth();
    void setFromText_data();
    void setFromText();
    void writingNeedsEditOrInsert();
    void editOnEmptyTableInserts();
    void movingEndsPendingEdit();
    void orderingFollowsDirection_data();
    void orderingFollowsDirection();
    void changedOrderMovesRowAndKeepsItCurrent();
    void directionChangeResortsAndKeepsCurrentRow();
    void deleteMovesToNextRow();
    void deleteOnEmptyTableFails();
    void changesAreAnnouncedInPairs();
    void manyRandomInsertsStaySorted();
    void defaultsOfNewSetup_data();
    void defaultsOfNewSetup();
    void defaultsLeaveExactlyOneRow();
    void postPendingEditsPostsBothTables();
    void takeRowsFromReplacesEverythingInOneStep();
    void schemaRowsAgree();
};

void TestDataTable::fieldsAreFoundWithoutRegardToCase()
{
    auto t = settings();
    QCOMPARE(t->fieldIndex(u"filename"), t->fieldIndex(u"Filename"));
    QCOMPARE(t->fieldIndex(u"FTPPASSWORD"), t->fieldIndex(u"FTPPassword"));
    QVERIFY(t->fieldIndex(u"Filename") >= 0);
    QCOMPARE(t->fieldIndex(u"NoSuchField"), -1);
    // An unknown name gives -1 from fieldIndex but an error from the named accessors, and the
    // message is prefixed with the table's name.
    QCOMPARE(errorOf([&] { t->text(u"NoSuchField"); }), QStringLiteral("tSettings: Field 'NoSuchField' not found"));
}

void TestDataTable::unsetFieldsReadAsEmptyAndNo()
{
    // With no current row the accessors return empty, false and no value instead of raising an
    // error.
    auto t = items();
    // No row at all.
    QCOMPARE(t->text(u"Title"), QString());
    QCOMPARE(t->yesNo(u"Full"), false);
    QCOMPARE(t->integer(u"Order"), std::nullopt);
    // A row whose fields were never set.
    t->insert();
    t->post();
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->text(u"Notes"), QString());
    QCOMPARE(t->yesNo(u"Full"), false);
    QCOMPARE(t->integer(u"Order"), std::nullopt);
    // An unset integer reads as empty text, not as 0.
    QCOMPARE(t->text(u"Order"), QString());
}

void TestDataTable::textIsCutToFieldWidth_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");

    // Each line and its CR LF count as six characters, so the 1000-character limit of Notes cuts
    // mid-way through the text with no special handling of line breaks.
    const QString notes = QStringLiteral("line\r\n").repeated(200); // 1200 characters
    QTest::newRow("notes, breaks counted") << "Notes" << notes << notes.left(1000);
    // Titles are limited to 150 characters and sections to 120; text at the limit is kept whole,
    // and longer text loses its end.
    QTest::newRow("title at width") << "Title" << QString(150, 'x') << QString(150, 'x');
    QTest::newRow("title over width") << "Title" << QString(200, 'x') << QString(150, 'x');
    QTest::newRow("section") << "Section" << QString(121, 's') << QString(120, 's');
    // Characters, not bytes or UTF-16 units: 150 non-BMP characters stay whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    // 151 clefs take 302 UTF-16 units, so a cut counted in units would keep only 75 of them
    // instead of the expected 150.
    QTest::newRow("non-BMP characters") << "Title" << clef.repeated(151) << clef.repeated(150);
    // U+00E9 is two bytes in UTF-8 but one character, so 151 of them are cut to 150.
    QTest::newRow("accented") << "Title" << QString(151, QChar(0xE9)) << QString(150, QChar(0xE9));
}

void TestDataTable::textIsCutToFieldWidth()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    auto t = items();
    t->insert();
    t->setText(field, input);
    t->post();
    QCOMPARE(t->text(field), stored);
}

// Yes/no text is accepted in any case as a whole word or a shortening such as t or Tr, while a
// longer word such as Falsey is refused; empty text leaves either kind null; integers must be
// whole, have no surrounding blanks and fit an int (2147483648 is one past the largest); text is
// stored exactly.
void TestDataTable::setFromText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");

    const QVariant none;
    QTest::newRow("t") << "Full"
                       << "t" << QVariant(true) << QString();
    QTest::newRow("TRUE") << "Full"
                          << "TRUE" << QVariant(true) << QString();
    QTest::newRow("Tr") << "Full"
                        << "Tr" << QVariant(true) << QString();
    QTest::newRow("f") << "Full"
                       << "f" << QVariant(false) << QString();
    QTest::newRow("false") << "Full"
                           << "false" << QVariant(false) << QString();
    QTest::newRow("empty yes/no") << "Full"
                                  << "" << none << QString();
    QTest::newRow("yes") << "Full"
                         << "yes" << none << "tFiles: 'yes' is not a valid boolean value for field 'Full'";
    QTest::newRow("Falsey") << "Full"
                            << "Falsey" << none << "tFiles: 'Falsey' is not a valid boolean value for field 'Full'";
    QTest::newRow("number") << "Order"
                            << "42" << QVariant(42) << QString();
    QTest::newRow("negative") << "Order"
                              << "-7" << QVariant(-7) << QString();
    QTest::newRow("empty number") << "Order"
                                  << "" << none << QString();
    QTest::newRow("not whole") << "Order"
                               << "1.5" << none << "tFiles: '1.5' is not a valid integer value for field 'Order'";
    QTest::newRow("blank around") << "Order"
                                  << " 3" << none << "tFiles: ' 3' is not a valid integer value for field 'Order'";
    QTest::newRow("too large") << "Order"
                               << "2147483648" << none
                               << "tFiles: '2147483648' is not a valid integer value for field 'Order'";
    QTest::newRow("text kept exactly") << "Title"
                                       << " a\rb " << QVariant(QStringLiteral(" a\rb ")) << QString();
}

void TestDataTable::setFromText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    auto t = items();
    t->insert();
    const int index = t->field(field);
    // errorOf is empty when nothing is raised, which matches the empty expected error of the
    // accepted rows.
    QCOMPARE(errorOf([&] { t->setFromText(index, text); }), error);
    // After a refused text the field keeps the null value of the freshly inserted row.
    QCOMPARE(t->value(index), stored);
}

void TestDataTable::writingNeedsEditOrInsert()
{
    auto t = items();
    // After post the table is in browse state, where a write is refused instead of starting an
    // edit by itself.
    addItem(*t, 1, QStringLiteral("a"));
    QCOMPARE(errorOf([&] { t->setText(u"Title", QStringLiteral("b")); }),
             QStringLiteral("tFiles: Dataset not in edit or insert mode"));
    t->edit();
    t->setText(u"Title", QStringLiteral("b"));
    QCOMPARE(t->text(u"Title"), QStringLiteral("b"));                             // the buffer is read while editing
    QCOMPARE(t->rowValue(0, t->field(u"Title")).toString(), QStringLiteral("a")); // not stored yet
    // cancel drops the buffer and returns to browse, leaving the stored value as it was.
    t->cancel();
    QCOMPARE(t->text(u"Title"), QStringLiteral("a"));
    QCOMPARE(t->state(), DataTable::State::Browse);
}

void TestDataTable::editOnEmptyTableInserts()
{
    auto t = settings();
    // With no row to edit, edit starts an insert, so the first settings row can be written with
    // the same edit, set, post sequence used for an existing row.
    t->edit();
    QCOMPARE(t->state(), DataTable::State::Insert);
    t->setText(u"Filename", QStringLiteral("index.html"));
    t->post();
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->text(u"filename"), QStringLiteral("index.html"));
}

void TestDataTable::movingEndsPendingEdit()
{
    auto t = items();
    addItem(*t, 1, QStringLiteral("a"));
    addItem(*t, 2, QStringLiteral("b"));
    // An unchanged new row is dropped.
    t->insert();
    t->first();
    QCOMPARE(t->rowCount(), 2);
    // A changed one is posted.
    t->insert();
    t->setInteger(u"Order", 3);
    t->setText(u"Title", QStringLiteral("c"));
    // Moving to the first row posts the changed insert on the way, which is why the state is
    // browse again afterwards.
    t->first();
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(t->state(), DataTable::State::Browse);
    // A changed edit is posted too.
    t->edit();
    t->setText(u"Title", QStringLiteral("c2"));
    // Moving to the next row posts like first does; the title is looked for anywhere in the table
    // because posting may have moved the row.
    t->next();
    QCOMPARE(titles(*t).contains(QStringLiteral("c2")), true);
}

void TestDataTable::orderingFollowsDirection_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Items are posted as: 2 b1, none n, 1 a, 3 c, 2 b2.
    QTest::newRow("ascending") << false << QStringList{"n", "a", "b1", "b2", "c"};
    QTest::newRow("descending") << true << QStringList{"c", "b1", "b2", "a", "n"};
}

void TestDataTable::orderingFollowsDirection()
{
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    auto t = items();
    t->setSortDescending(descending);
    addItem(*t, 2, QStringLiteral("b1"));
    addItem(*t, std::nullopt, QStringLiteral("n"));
    addItem(*t, 1, QStringLiteral("a"));
    addItem(*t, 3, QStringLiteral("c"));
    addItem(*t, 2, QStringLiteral("b2"));
    QCOMPARE(titles(*t), expected);
    QCOMPARE(t->text(u"Title"), QStringLiteral("b2")); // the posted row is current
    // Walking from first to end visits every row in that order.
    QStringList walked;
    // atEnd only turns true after moving on from the last row, so the loop visits the last row
    // too.
    for (t->first(); !t->atEnd(); t->next())
        walked << t->text(u"Title");
    QCOMPARE(walked, expected);
}

void TestDataTable::changedOrderMovesRowAndKeepsItCurrent()
{
    auto t = items();
    t->setSortDescending(false);
    for (int i = 1; i <= 3; ++i)
        addItem(*t, i * 10, QString::number(i * 10));
    t->first();
    t->edit();
    // Order 25 moves the row from the top to between 20 and 30, so it lands at position 1 and
    // stays current there.
    t->setInteger(u"Order", 25);
    t->post();
    QCOMPARE(titles(*t), (QStringList{"20", "10", "30"}));
    QCOMPARE(t->currentRow(), 1);
    QCOMPARE(t->integer(u"Order"), 25);
    // Posting without a change of Order keeps the place among equals.
    addItem(*t, 20, QStringLiteral("twenty"));
    // Row 0 is "20"; "twenty" has the same Order and follows it, and a post that leaves Order
    // alone must not put row 0 behind its equal.
    t->setCurrentRow(0);
    t->edit();
    t->setText(u"Title", QStringLiteral("first twenty"));
    t->post();
    QCOMPARE(t->currentRow(), 0);
}

void TestDataTable::directionChangeResortsAndKeepsCurrentRow()
{
    auto t = items();
    t->setSortDescending(false);
    for (int i = 1; i <= 3; ++i)
        addItem(*t, i, QString::number(i));
    t->setCurrentRow(0); // item 1
    QSignalSpy reset(t.get(), &DataTable::resetDone);
    // The new direction resorts the rows as one reset, and the current row follows its data: item
    // 1 goes from position 0 to position 2.
    t->setSortDescending(true);
    QCOMPARE(titles(*t), (QStringList{"3", "2", "1"}));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(t->text(u"Title"), QStringLiteral("1"));
    QCOMPARE(t->currentRow(), 2);
}

void TestDataTable::deleteMovesToNextRow()
{
    auto t = items();
    t->setSortDescending(false);
    for (int i = 1; i <= 3; ++i)
        addItem(*t, i, QString::number(i));
    t->setCurrentRow(1);
    // Removing item 2 makes item 3, which slides into its place, the current row.
    t->remove();
    QCOMPARE(titles(*t), (QStringList{"1", "3"}));
    QCOMPARE(t->text(u"Title"), QStringLiteral("3"));
    t->remove(); // the last row: the new last row becomes current
    QCOMPARE(t->text(u"Title"), QStringLiteral("1"));
    // Removing the only row leaves no current row, shown as -1.
    t->remove();
    QCOMPARE(t->currentRow(), -1);
}

void TestDataTable::deleteOnEmptyTableFails()
{
    auto t = items();
    // The failed remove changes nothing.
    QCOMPARE(errorOf([&] { t->remove(); }),
             QStringLiteral("tFiles: Cannot perform this operation on an empty dataset"));
    QCOMPARE(t->rowCount(), 0);
}

void TestDataTable::changesAreAnnouncedInPairs()
{
    auto t = items();
    t->setSortDescending(false);
    addItem(*t, 1, QStringLiteral("a"));
    addItem(*t, 3, QStringLiteral("c"));
    QSignalSpy aboutToInsert(t.get(), &DataTable::aboutToInsertRow);
    QSignalSpy inserted(t.get(), &DataTable::rowInserted);
    QSignalSpy moved(t.get(), &DataTable::rowMoved);
    // Order 2 falls between 1 and 3, so both the announcement and the insertion give row 1 as
    // their first argument.
    addItem(*t, 2, QStringLiteral("b"));
    QCOMPARE(aboutToInsert.count(), 1);
    QCOMPARE(aboutToInsert.at(0).at(0).toInt(), 1);
    QCOMPARE(inserted.at(0).at(0).toInt(), 1);
    t->setCurrentRow(0);
    t->edit();
    t->setInteger(u"Order", 4);
    // Order 4 moves row 0 to the end of three rows; rowMoved gives the old row and then the new
    // one, 0 and 2.
    t->post();
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 0);
    QCOMPARE(moved.at(0).at(1).toInt(), 2);

    // A bulk change is one reset, with no per-row signals.
    QSignalSpy reset(t.get(), &DataTable::resetDone);
    // Between beginUpdate and endUpdate, inserts and clear send no per-row signals; a single
    // resetDone comes at the end, and the inserted count stays at the one insert made before.
    t->beginUpdate();
    addItem(*t, 9, QStringLiteral("z"));
    t->clear();
    addItem(*t, 8, QStringLiteral("y"));
    t->endUpdate();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 1);
}

void TestDataTable::manyRandomInsertsStaySorted()
{
    auto t = items();
    t->setSortDescending(false);
    // A fixed seed makes the orders and removals the same on every run, so a failure can be
    // repeated.
    QRandomGenerator random(7);
    const int order = t->field(u"Order");
    for (int i = 0; i < 20000; ++i) {
        t->insert();
        t->setValue(order, static_cast<int>(random.bounded(5000)));
        t->post();
        if (i % 7 == 0) { // remove now and then, to exercise the chunk merging
            t->setCurrentRow(static_cast<int>(random.bounded(t->rowCount())));
            t->remove();
        }
    }
    // i = 0, 7, ..., 19999 gives 2858 removals, since 19999 = 7 × 2857; hence 20000 - 2857 - 1
    // rows remain.
    QCOMPARE(t->rowCount(), 20000 - 20000 / 7 - 1);
    // Equal orders are allowed, hence the check is <= and not <.
    for (int row = 1; row < t->rowCount(); ++row)
        QVERIFY(t->rowValue(row - 1, order).toInt() <= t->rowValue(row, order).toInt());
    // Flipping the direction must reverse the whole large table, which is checked the same way
    // with >=.
    t->setSortDescending(true);
    for (int row = 1; row < t->rowCount(); ++row)
        QVERIFY(t->rowValue(row - 1, order).toInt() >= t->rowValue(row, order).toInt());
}

void TestDataTable::defaultsOfNewSetup_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    // The expected folder is the path given to SetDefaultSettings plus Files, in the platform's
    // separators, so the row holds on every platform.
    const QString folder = QDir::toNativeSeparators(QStringLiteral("/opt/wrenfold/Files"));
    const QStringList rows = {
        "StartTag=<!-- LINKSTART -->", "EndTag=<!-- LINKEND -->", "Filename=Files.html",
        "URL=www.example.com/Files.html", "Directory=Files", "LocalFileDirectory=" + folder,
        "FileURLPrefix=http://www.example.com/Files/", "SortDescend=False", "FileOnServer=False",
        "AltLinkText=Click here to Download Now", "UseAltText=False", "LinksInTitle=False", "BulletItems=False",
        "VersionTagShow=True", "VersionTagStart=   ", "VersionTagEnd=", "FileNameTagShow=True",
        "FileNameTagStart=", "FileNameTagEnd=</a>", "NotesTagShow=True", "NotesTagStart=", "NotesTagEnd=<br />",
        "TitleTagShow=True", "TitleTagStart=<strong>", "TitleTagEnd=</strong>", "DateTagShow=True",
        "DateTagStart=   ", "DateTagEnd=<br />", "SizeTagShow=True", "SizeTagStart=", "SizeTagEnd=<br /><br />",
        "PreTagStart=", "PreTagShow=False", "PostTagStart=", "PostTagShow=False", "FileServerDir=", "FTPUser=username",
        "FTPPassword=password", "FTPHost=ftp.example.com", "FTPPassive=True",
        // Not set by the defaults: without value.
        "SectionTagStart=", "SectionTagEnd=", "SectionTagShow=", "LinksFile="};
    // Split at the first equals sign: the name becomes both the row label and the field, and the
    // rest, possibly empty, the expected text.
    for (const QString &row : rows) {
        const qsizetype eq = row.indexOf('=');
        QTest::newRow(qPrintable(row.left(eq))) << row.left(eq) << row.mid(eq + 1);
    }
}

void TestDataTable::defaultsOfNewSetup()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    auto t = settings();
    wf::SetDefaultSettings(*t, QStringLiteral("/opt/wrenfold/"));
    // Unset fields read as empty text, just like fields the defaults set to empty, so both are
    // compared the same way.
    QCOMPARE(t->text(field), text);
    // Applying the defaults leaves no edit pending.
    QCOMPARE(t->state(), DataTable::State::Browse);
}

void TestDataTable::defaultsLeaveExactlyOneRow()
{
    auto t = settings();
    for (int i = 0; i < 3; ++i) {
        t->insert();
        t->setText(u"Filename", QString::number(i));
        t->post();
    }
    // An edit still pending when the defaults are applied is dropped along with the three rows;
    // its SectionTagStart does not survive.
    t->edit();
    t->setText(u"SectionTagStart", QStringLiteral("<h2>"));
    wf::SetDefaultSettings(*t, QStringLiteral("/tmp/"));
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->text(u"Filename"), QStringLiteral("Files.html"));
    QCOMPARE(t->text(u"SectionTagStart"), QString());
    // Null and not false is expected, because yesNo would read both as false.
    QVERIFY(t->value(t->field(u"SectionTagShow")).isNull());
}

void TestDataTable::postPendingEditsPostsBothTables()
{
    auto s = settings();
    auto i = items();
    wf::SetDefaultSettings(*s, QStringLiteral("/tmp/"));
    s->edit();
    s->setYesNo(u"BulletItems", true);
    i->insert();
    i->setText(u"Title", QStringLiteral("pending"));
    // The settings edit and the items insert are both posted; the insert is kept because its title
    // was set.
    wf::PostPendingEdits(*s, *i);
    QCOMPARE(s->state(), DataTable::State::Browse);
    QCOMPARE(i->state(), DataTable::State::Browse);
    QCOMPARE(s->yesNo(u"BulletItems"), true);
    QCOMPARE(titles(*i), QStringList{"pending"});
    wf::PostPendingEdits(*s, *i); // nothing pending: nothing happens
    QCOMPARE(i->rowCount(), 1);
}

void TestDataTable::takeRowsFromReplacesEverythingInOneStep()
{
    auto target = items();
    target->setSortDescending(true);
    addItem(*target, 5, QStringLiteral("old"));
    target->edit();
    target->setText(u"Title", QStringLiteral("pending"));

    DataTable source(QStringLiteral("tFiles"), wf::itemFields());
    addItem(source, 1, QStringLiteral("a"));
    addItem(source, 3, QStringLiteral("c"));
    addItem(source, 2, QStringLiteral("b"));
    source.setCurrentRow(0); // "a"

    QSignalSpy reset(target.get(), &DataTable::resetDone);
    QSignalSpy inserted(target.get(), &DataTable::rowInserted);
    // The source's current row, "a", stays current in the target although its position there
    // differs, and the target keeps its own descending order.
    target->takeRowsFrom(source);
    QCOMPARE(titles(*target), (QStringList{"c", "b", "a"})); // the target's own order
    QCOMPARE(target->text(u"Title"), QStringLiteral("a"));   // the source's current row
    QCOMPARE(target->state(), DataTable::State::Browse);     // the pending edit was dropped
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(source.rowCount(), 0);
    QCOMPARE(source.currentRow(), -1);

    // An empty source empties the target.
    target->takeRowsFrom(source);
    QCOMPARE(target->rowCount(), 0);
    QCOMPARE(target->currentRow(), -1);

    // Tables with different field lists are refused, and the message names both tables.
    auto other = settings();
    QCOMPARE(errorOf([&] { target->takeRowsFrom(*other); }),
             QStringLiteral("tFiles: Cannot take the rows of 'tSettings': its fields differ"));
}

// What a new row of the schema must agree with, so that a field is added by
// its row alone: names unique in their record, a default of the field's kind
// that fits its width, each group of the setup file numbered 0, 1, 2, ...
// without a gap or a twin (its elements' order), and tag trios made of
// settings of the right kinds.
void TestDataTable::schemaRowsAgree()
{
    QSet<QString> names;
    QMap<wf::SetupGroup, QList<int>> places;
    for (const wf::SettingField &field : wf::fields::settings()) {
        QVERIFY2(!names.contains(field.name.toString().toLower()), qPrintable(field.name.toString()));
        names.insert(field.name.toString().toLower());
        // Defaults are only checked where present: a text field needs a string no longer than its
        // width, and every other kind needs a bool.
        if (field.byDefault.isValid()) {
            const bool text = field.kind == wf::FieldKind::Text;
            QCOMPARE(field.byDefault.typeId(), text ? QMetaType::QString : QMetaType::Bool);
            QVERIFY(!text || field.byDefault.toString().size() <= field.width);
        }
        // A field is left out of the setup file exactly when it has no group, and only stored
        // fields take a place.
        QCOMPARE(field.stored == wf::Stored::No, field.group == wf::SetupGroup::None);
        if (field.stored != wf::Stored::No)
            places[field.group] << field.place;
    }
    // Four groups hold stored fields; after sorting, each group's places must run 0, 1, 2, ... so
    // that, for example, places 0 and 2 fail at index 1.
    QCOMPARE(places.size(), 4);
    for (QList<int> &group : places) {
        std::sort(group.begin(), group.end());
        for (int i = 0; i < group.size(); ++i)
            QCOMPARE(group.at(i), i);
    }

    names.clear();
    for (const wf::ItemField &field : wf::fields::items()) {
        QVERIFY2(!names.contains(field.name.toString().toLower()), qPrintable(field.name.toString()));
        names.insert(field.name.toString().toLower());
    }

    // Gives the kind of the setting with that name, or no value when there is none, so a misspelt
    // trio member fails the comparison.
    const auto kindOf = [](QStringView name) {
        const wf::SettingField *field = wf::fields::findSetting(name);
        return field ? std::optional(field->kind) : std::nullopt;
    };
    for (const wf::TagTrio &trio : wf::fields::tagTrios()) {
        QCOMPARE(kindOf(trio.start), wf::FieldKind::Text);
        QCOMPARE(kindOf(trio.show), wf::FieldKind::YesNo);
        // A trio may have no end tag; only a named end is checked.
        if (!trio.end.isEmpty())
            QCOMPARE(kindOf(trio.end), wf::FieldKind::Text);
    }
}

// Runs the tests with a core application object only.
QTEST_GUILESS_MAIN(TestDataTable)
#include "tst_datatable.moc"
