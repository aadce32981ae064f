/*
 * Tests the items file: saving a DataTable of items as Link elements and loading such a file back
 * into a table. twoItems builds the table that matches the two_items.wfi fixture, so writing is
 * compared byte for byte and reading column by column. Loading is checked for letter case, unknown
 * elements, missing values, width limits, text outside Windows-1252, and errors that must leave
 * the target table as it was. The last tests read through tiny read windows and batches, so that
 * items and XML tokens fall across boundaries, and compare the outcome with reading the document
 * whole.
 */
#include "model/DataTable.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"
#include "model/XmlReader.h"

#include "ScriptedPrompts.h"
#include "TableContents.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using wf::DataTable;

namespace {

std::unique_ptr<DataTable> newItems()
{
    return std::unique_ptr<DataTable>(wf::newItemsTable());
}

// Adds an item from "Field=value" pairs.
void addItem(DataTable &t, const QStringList &values)
{
    t.insert();
    for (const QString &pair : values) {
        const qsizetype eq = pair.indexOf(u'=');
        // Every value goes through setFromText, so typed fields such as Order and Full accept the
        // same text forms as when set by text in the table tests.
        t.setFromText(t.field(pair.left(eq)), pair.mid(eq + 1));
    }
    t.post();
}

// The two items of the fixture two_items.wfi.
std::unique_ptr<DataTable> twoItems()
{
    auto t = newItems(); // descending: Order 2 comes first
    // The first item carries markup characters, both kinds of quote, CR LF breaks and leading
    // blanks, so the fixture pins how each is escaped or kept.
    addItem(*t,
            {"Order=1", "Title=First <b>bold</b> & 'quoted' \"x\"", "Notes=Line one\r\nLine <br />two\r\n  indented",
             "FileName=file1.zip", "Full=False", "Size=1 MB", "Date=13/6/2005", "Version=1.0"});
    addItem(*t, {"Order=2", "Title=Second", "FileName=http://example.com/x", "Full=True", "Section=Downloads"});
    return t;
}

// Turns each row's value into text with textOf, so null and typed values compare as strings across
// tables.
QStringList column(const DataTable &t, QStringView field)
{
    QStringList out;
    for (int row = 0; row < t.rowCount(); ++row)
        out << DataTable::textOf(t.rowValue(row, t.field(field)));
    return out;
}

} // namespace

class TestItemsFile : public QObject
{
    Q_OBJECT

private:
    // One name serves most tests; a test that needs another file passes its own.
    QString path(const QString &name = QStringLiteral("Test.wfi")) const { return m_dir.filePath(name); }

    QString fileWith(const QByteArray &tree) { return testfiles::writeXmlFile(path(), tree); }

    QTemporaryDir m_dir;

private slots:
    void itemsAreWrittenExactly();
    void emptyTableIsWrittenExactly();
    void itemsReadBack();
    void checksumsRoundTrip();
    void pendingEditIsWritten();
    void letterCaseAndOtherChildren();
    void linkWithoutOrder();
    void fileOrderGivesWayToTableOrder();
    void widthsAreCutOnReading();
    void setupFileReadAsItemsFile();
    void textOutsideWindows1252RoundTrips();
    void failedReadChangesNothing_data();
    void failedReadChangesNothing();
    void failedWriteKeepsEarlierFile();
    void noFileIsNoError();
    void roundTripAcrossReadsAndBatches_data();
    void roundTripAcrossReadsAndBatches();
    void fileReadInPartsLikeOneDocument_data();
    void fileReadInPartsLikeOneDocument();
};

void TestItemsFile::itemsAreWrittenExactly()
{
    ScriptedPrompts prompts;
    auto items = twoItems();
    items->setCurrentRow(0);
    // Row 0 was current before the save, and afterwards the last row is, so saving moves the
    // current row.
    wf::SaveItemsFile(path(), *items, prompts);
    QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("two_items.wfi"));
    QCOMPARE(items->currentRow(), 1); // the last item is current afterwards
}

void TestItemsFile::emptyTableIsWrittenExactly()
{
    ScriptedPrompts prompts;
    auto items = newItems();
    wf::SaveItemsFile(path(), *items, prompts);
    QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("no_items.wfi"));
    // The table already has two rows; loading the empty file replaces them with none.
    auto read = twoItems();
    wf::LoadItemsFile(path(), *read);
    QCOMPARE(read->rowCount(), 0);
}

void TestItemsFile::itemsReadBack()
{
    auto read = newItems();
    // This row must disappear, since loading replaces the table's rows rather than adding to them.
    addItem(*read, {"Order=7", "Title=replaced"});
    wf::LoadItemsFile(QStringLiteral(WF_TEST_DATA "/files/two_items.wfi"), *read);
    auto expected = twoItems();
    // OldOrder is left out because loading sets it from Order, as the next check shows, while the
    // hand-built table never set it.
    for (const wf::FieldDef &field : wf::itemFields()) {
        if (field.name != QLatin1String("OldOrder"))
            QCOMPARE(column(*read, field.name), column(*expected, field.name));
    }
    QCOMPARE(column(*read, u"OldOrder"), column(*read, u"Order"));
    // In the descending table row 1 is Order 1, the item whose notes keep their CR LF pairs and
    // blanks through the file.
    QCOMPARE(column(*read, u"Notes").at(1), QStringLiteral("Line one\r\nLine <br />two\r\n  indented"));
}

// A Checksum follows the Section (or "Image") and only an item that has one
// carries it; two_items.wfi above shows a file without any stays as it was.
void TestItemsFile::checksumsRoundTrip()
{
    ScriptedPrompts prompts;
    const QString sum(64, QLatin1Char('e'));
    auto items = newItems();
    items->setSortDescending(false);
    addItem(*items, {"Order=1", "Title=A", "Section=Tools", "Checksum=" + sum});
    addItem(*items, {"Order=2", "Title=B", "Checksum=" + sum});
    addItem(*items, {"Order=3", "Title=C"});
    QVERIFY(wf::SaveItemsFile(path(), *items, prompts));
    // Size, Date, Version and Image are written even when empty, whereas Section and Checksum are
    // written only for items that have them.
    const QByteArray tail = "<Size/><Date/><Version/><Image/>";
    const QByteArray checksum = "<Checksum>" + sum.toLatin1() + "</Checksum>";
    QCOMPARE(testfiles::readBytes(path()),
             "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Links>"
             "<Link><Order>1</Order><Title>A</Title><Notes/><FileName/><Full/>" +
                 tail + "<Section>Tools</Section>" + checksum +
                 "</Link><Link><Order>2</Order><Title>B</Title><Notes/><FileName/><Full/>" + tail + checksum +
                 "</Link><Link><Order>3</Order><Title>C</Title><Notes/><FileName/><Full/>" + tail + "</Link></Links>");

    auto read = newItems();
    read->setSortDescending(false);
    wf::LoadItemsFile(path(), *read);
    // The item without a checksum reads back empty, not with a neighbour's value.
    QCOMPARE(column(*read, u"Checksum"), (QStringList{sum, sum, QString()}));
    QCOMPARE(column(*read, u"Section"), (QStringList{"Tools", QString(), QString()}));
}

void TestItemsFile::pendingEditIsWritten()
{
    ScriptedPrompts prompts;
    auto items = twoItems();
    items->setCurrentRow(1);
    items->edit();
    items->setText(u"Title", QStringLiteral("Edited"));
    // Saving posts the pending edit first, so the file holds the edited title and the table ends
    // in browse.
    wf::SaveItemsFile(path(), *items, prompts);
    QCOMPARE(items->state(), DataTable::State::Browse);
    QVERIFY(testfiles::readBytes(path()).contains("<Title>Edited</Title>"));
    // An unchanged new row is dropped, not written.
    items->insert();
    wf::SaveItemsFile(path(), *items, prompts);
    QCOMPARE(items->rowCount(), 2);
    QCOMPARE(testfiles::readBytes(path()).count("<Link>"), 2);
}

void TestItemsFile::letterCaseAndOtherChildren()
{
    auto items = newItems();
    // Only Link with that exact case becomes an item: the lower-case link with Order 9 is skipped,
    // while child names match in any case and unknown children such as Extra are passed over.
    wf::LoadItemsFile(fileWith("<Anything><link><Order>9</Order></link><Other/>"
                               "<Link><title>T</title><ORDER>3</ORDER><Image>x</Image><OldOrder>5</OldOrder>"
                               "<section>S</section><Extra>e</Extra></Link></Anything>"),
                      *items);
    QCOMPARE(items->rowCount(), 1);
    QCOMPARE(items->text(u"Title"), QStringLiteral("T"));
    QCOMPARE(items->integer(u"Order"), 3);
    // The file's OldOrder of 5 is not used; OldOrder is set from the Order read, 3.
    QCOMPARE(items->integer(u"OldOrder"), 3);
    QCOMPARE(items->text(u"Section"), QStringLiteral("S"));
}

void TestItemsFile::linkWithoutOrder()
{
    auto items = newItems();
    // An empty Link still makes a row, with Order and OldOrder null rather than 0.
    wf::LoadItemsFile(fileWith("<Links><Link><Title>no order</Title></Link><Link/></Links>"), *items);
    QCOMPARE(items->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QVERIFY(items->rowValue(row, items->field(u"Order")).isNull());
        QVERIFY(items->rowValue(row, items->field(u"OldOrder")).isNull());
    }
}

void TestItemsFile::fileOrderGivesWayToTableOrder()
{
    auto items = newItems(); // descending
    // Descending by Order: both Order 2 items come first, then 1, then -4.
    wf::LoadItemsFile(fileWith("<Links><Link><Order>2</Order><Title>a</Title></Link>"
                               "<Link><Order>1</Order><Title>b</Title></Link>"
                               "<Link><Order>2</Order><Title>c</Title></Link>"
                               "<Link><Order>-4</Order><Title>d</Title></Link></Links>"),
                      *items);
    QCOMPARE(column(*items, u"Title"), (QStringList{"a", "c", "b", "d"})); // equal keys keep file order
    QCOMPARE(items->text(u"Title"), QStringLiteral("d"));                  // the last item read is current
}

void TestItemsFile::widthsAreCutOnReading()
{
    auto items = newItems();
    // Notes of 300 four-character lines are 1200 characters, cut to 1000, which is 250 whole
    // lines; titles are cut to 150 and sections to 120, as when set by hand.
    wf::LoadItemsFile(fileWith("<Links><Link><Title>" + QByteArray(200, 't') + "</Title><Notes>" +
                               QByteArray("ab\r\n").repeated(300) + "</Notes><Section>" + QByteArray(130, 's') +
                               "</Section></Link></Links>"),
                      *items);
    QCOMPARE(items->text(u"Title"), QString(150, 't'));
    QCOMPARE(items->text(u"Notes"), QStringLiteral("ab\r\n").repeated(250));
    QCOMPARE(items->text(u"Section"), QString(120, 's'));
}

void TestItemsFile::setupFileReadAsItemsFile()
{
    auto items = twoItems();
    // A setup file loads without error but gives no items, and the two rows already in the table
    // are removed.
    wf::LoadItemsFile(QStringLiteral(WF_TEST_DATA "/files/new_setup.wfs"), *items);
    QCOMPARE(items->rowCount(), 0);
}

void TestItemsFile::textOutsideWindows1252RoundTrips()
{
    ScriptedPrompts prompts;
    auto items = newItems();
    // The file declares windows-1252, yet characters outside it, one beyond the BMP included, must
    // come back; the literal &#937; checks that text looking like a character reference is kept as
    // typed.
    const QString title = QString::fromUcs4(U"\u03a9mega \U0001F600 \u20ac &#937;");
    const QString notes = QString::fromUcs4(U"\u4e2d\u6587\r\n\u00e9");
    addItem(*items, {"Order=1", "Title=" + title, "Notes=" + notes});
    wf::SaveItemsFile(path(), *items, prompts);
    auto read = newItems();
    wf::LoadItemsFile(path(), *read);
    QCOMPARE(read->text(u"Title"), title);
    QCOMPARE(read->text(u"Notes"), notes);
}

// Each tree has a valid first item before the failure, so a failed load must not leave that item
// behind either.
void TestItemsFile::failedReadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("error");
    QTest::newRow("order not whole")
        << QByteArray("<Links><Link><Order>1</Order></Link><Link><Order>1.5</Order></Link></Links>")
        << "tFiles: '1.5' is not a valid integer value for field 'Order'";
    QTest::newRow("full not yes/no") << QByteArray(
                                            "<Links><Link><Order>1</Order></Link><Link><Full>yes</Full></Link></Links>")
                                     << "tFiles: 'yes' is not a valid boolean value for field 'Full'";
    QTest::newRow("not well-formed") << QByteArray("<Links><Link><Order>1</Order></Link><Link>")
                                     << "is not a well-formed XML document";
}

void TestItemsFile::failedReadChangesNothing()
{
    QFETCH(QByteArray, tree);
    QFETCH(QString, error);
    auto items = twoItems();
    items->edit();
    items->setText(u"Title", QStringLiteral("pending"));
    // The snapshot is taken with the edit still pending and must be the same after the failed
    // load.
    const auto before = tableContents(*items);
    const QString file = fileWith(tree);
    QVERIFY(errorOf([&] { wf::LoadItemsFile(file, *items); }).contains(error));
    QCOMPARE(tableContents(*items), before);
}

void TestItemsFile::failedWriteKeepsEarlierFile()
{
    auto items = twoItems();
    const QString file = path(QStringLiteral("Site.wfi"));
    testfiles::verifyFailedWriteKeepsEarlierFile(file, [&](wf::UserPrompts &prompts) {
        // The lambda adds an item before each save, so every save it runs writes content different
        // from the file written before it.
        addItem(*items, {"Order=3", "Title=" + QString(100, 'x')});
        wf::SaveItemsFile(file, *items, prompts);
    });
}

void TestItemsFile::noFileIsNoError()
{
    auto items = twoItems();
    const auto before = tableContents(*items);
    // Unlike an empty file, which empties the table, a missing file leaves it untouched.
    wf::LoadItemsFile(path(QStringLiteral("Missing.wfi")), *items);
    QCOMPARE(tableContents(*items), before);
}

// A file is read a window of bytes at a time and parsed a batch of items
// at a time (a megabyte each; bench/bench_itemsfile reads 100,000 items):
// with small sizes, three items span several of each, and read back as
// they were written.
void TestItemsFile::roundTripAcrossReadsAndBatches_data()
{
    QTest::addColumn<qint64>("readBytes");
    QTest::addColumn<qsizetype>("batchBytes");
    QTest::newRow("one byte read, an item a batch") << qint64(1) << qsizetype(1);
    QTest::newRow("tokens cut by the reads") << qint64(7) << qsizetype(1);
    // 1 << 20 bytes, 1048576, holds this whole file, so only the batching is split.
    QTest::newRow("the file in one read, an item a batch") << qint64(1 << 20) << qsizetype(1);
    QTest::newRow("batches of a few hundred bytes") << qint64(64) << qsizetype(300);
}

void TestItemsFile::roundTripAcrossReadsAndBatches()
{
    QFETCH(qint64, readBytes);
    QFETCH(qsizetype, batchBytes);
    auto items = newItems();
    items->setSortDescending(false);
    for (int i = 0; i < 3; ++i) {
        // Orders -1, 0 and 1 include a negative and a zero; OldOrder is set equal to Order because
        // loading makes it so.
        const QString order = QString::number(i - 1);
        QStringList values{"Order=" + order,
                           "OldOrder=" + order,
                           "Title=Item " + QString::number(i) + " <&>",
                           "Notes=line\r\nline " + QString::number(i),
                           "FileName=f" + QString::number(i) + ".zip",
                           "Date=",
                           "Version=",
                           QStringLiteral("Full=") + (i % 2 ? "True" : "False"),
                           "Size=" + QString::number(i * 977)};
        // Only the middle item has a Section, so an optional element appears in just one Link.
        if (i == 1)
            values << "Section=Part " + QString::number(i);
        addItem(*items, values);
    }
    ScriptedPrompts prompts;
    wf::SaveItemsFile(path(), *items, prompts);
    auto read = newItems();
    read->setSortDescending(false);
    wf::LoadItemsFile(path(), *read, readBytes, batchBytes);
    QCOMPARE(read->rowCount(), 3);
    QCOMPARE(tableContents(*read), tableContents(*items));
}

void TestItemsFile::fileReadInPartsLikeOneDocument_data()
{
    // A file is read a part at a time (here parts of a few bytes, so that
    // three items span several); what ends it decides, as for the whole
    // document, and a parse error comes before a value's error.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("items"); // -1: the error of XmlReader
    const QByteArray links = "<Links>";
    // Comments, CDATA, a processing instruction and a comment after the root are allowed; the Link
    // inside a comment is not an item, and the tail adds one real Link.
    QTest::newRow("well-formed") << links
                                 << QByteArray("<!-- <Link> --><Link><Title><![CDATA[<x>]]></Title></Link>"
                                               "<?note a?></Links>\n<!-- end -->")
                                 << 2;
    QTest::newRow("document type") << QByteArray("<!DOCTYPE Links>\n<Links>") << QByteArray("</Links>") << 1;
    QTest::newRow("wrong end tag") << links << QByteArray("<Link><Title>x</Titel></Link></Links>") << -1;
    QTest::newRow("unclosed root") << links << QByteArray("<Link/>") << -1;
    QTest::newRow("other root end") << links << QByteArray("</Link>") << -1;
    QTest::newRow("second root") << links << QByteArray("</Links><Links/>") << -1;
    QTest::newRow("declaration inside") << links << QByteArray("<?xml version=\"1.0\"?></Links>") << -1;
    // Order x would be a value error, but the unclosed Link later in the file is what must be
    // reported.
    QTest::newRow("value error, then malformed")
        << QByteArray("<Links><Link><Order>x</Order></Link>") << QByteArray("<Link>") << -1;
}

void TestItemsFile::fileReadInPartsLikeOneDocument()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(int, items);
    QByteArray tree = head;
    const int many = 3;
    for (int i = 0; i < many; ++i)
        tree += "<Link><Order>" + QByteArray::number(i) + "</Order><Title>Item</Title></Link>";
    const QString file = fileWith(tree + tail);
    auto read = newItems();
    if (items < 0) {
        // XmlReader on the whole file gives the reference message; the part-by-part load with
        // 16-byte reads and one-byte batches must raise the same one and add no rows.
        const QString error = errorOf([&] { wf::XmlReader whole(file); });
        QVERIFY(!error.isEmpty());
        QCOMPARE(errorOf([&] { wf::LoadItemsFile(file, *read, 16, 1); }), error);
        QCOMPARE(read->rowCount(), 0);
        return;
    }
    wf::LoadItemsFile(file, *read, 16, 1);
    // Three generated Links plus, for the well-formed tail, one more gives 4 rows; the document
    // type tail adds none and gives 3.
    QCOMPARE(read->rowCount(), many + items - 1);
    read->last();
    // Sorted descending, a Link without Order comes last, so with the well-formed tail the last
    // row is its CDATA title <x>; otherwise it is the Order 0 item.
    QCOMPARE(read->text(u"Title"), items == 2 ? QStringLiteral("<x>") : QStringLiteral("Item"));
}

// Runs the tests with a core application object only.
QTEST_GUILESS_MAIN(TestItemsFile)
#include "tst_itemsfile.moc"
