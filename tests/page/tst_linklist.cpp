/*
 * Checks the HTML link list that wf::GenerateLinkList and TestSetup build from a Setup's settings
 * table and its items. Each test makes a TestSetup from a Values list of settings, adds items with
 * s.add, and compares either s.list(), the generated lines, or a page that GenerateLinkList filled
 * in place after a start line. Data-driven slots pair a _data function of rows with a body of the
 * same name that fetches them. Together they cover link targets, escaping inside href, shown and
 * hidden lines, section and bullet wrapping, checksum lines, item order and the check that rejects
 * a list holding the page's markers, with a byte-for-byte fixture comparison anchoring the whole
 * output.
 */
#include "TestSetup.h"
#include "page/LinkList.h"

#include <QFile>
#include <QTest>

namespace {

// The lines a new Setup generates for one plain item.
const Values kPlainItem = {{"Order", 1},   {"Title", "T"},        {"Version", "V"}, {"Date", "D"},
                           {"Notes", "N"}, {"FileName", "f.zip"}, {"Size", "S"}};
// One element per generated line, in the order title, version, date, notes, file link, size;
// conditions_data and checksumLine_data remove or replace entries by these indices (0 to 5), so
// reordering them breaks those expected rows.
const QStringList kPlainLines = {"<strong>T</strong>",
                                 "   V",
                                 "   D<br />",
                                 "N<br />",
                                 "&nbsp;<a href=\"http://www.example.com/Files/f.zip\">f.zip</a></a>",
                                 "S<br /><br />"};

} // namespace

// QTest runs each private slot as a test, and feeds the rows of every _data slot to the slot of
// the same name without the suffix.
class TestLinkList : public QObject
{
    Q_OBJECT

private slots:
    void workedExampleByteForByte();
    void workedExampleWithLinksInTitle();
    void linkTarget_data();
    void linkTarget();
    void namesInEachPosition_data();
    void namesInEachPosition();
    void markerInTheList_data();
    void markerInTheList();
    void conditions_data();
    void conditions();
    void checksumLine_data();
    void checksumLine();
    void sections_data();
    void sections();
    void itemsFollowTableOrder();
    void insertsAfterStartLine_data();
    void insertsAfterStartLine();
};

void TestLinkList::workedExampleByteForByte()
{
    TestSetup s(kWorkedExampleSettings);
    addWorkedExampleItems(s);
    QStringList page = {
        "<html>",  "<body>", "<h1>Downloads</h1>", "<p>Our files</p>", "<!-- LINKSTART -->", "<!-- LINKEND -->",
        "</body>", "</html>"};
    // The list goes in after index 4, the start marker, and the return is the index just past it:
    // 4 + 1 + 24 = 29, where the end marker now stands.
    const int end = wf::GenerateLinkList(*s.settings, *s.items, page, 4);
    QCOMPARE(end, 29);
    QCOMPARE(page.size(), 8 + 24);
    // Index 13 is the ninth inserted element (13 − 4); this one holds line breaks inside it, so
    // the 24 counts list elements, not lines of text in the written file.
    QCOMPARE(page.at(13), QStringLiteral("First\r<br />\nSecond<br />")); // one entry, line 9 of the list

    QFile fixture(QStringLiteral(WF_TEST_DATA "/linklist/worked_example.html"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // Joined with CRLF plus a trailing CRLF and encoded as UTF-8, the page must equal the
    // fixture's bytes, so any change to a tag, a blank or a line ending fails here.
    QCOMPARE((page.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), fixture.readAll());
}

void TestLinkList::workedExampleWithLinksInTitle()
{
    Values settings = kWorkedExampleSettings;
    settings.append({"LinksInTitle", true});
    TestSetup s(settings);
    addWorkedExampleItems(s);
    const QStringList list = s.list();
    QCOMPARE(list.size(), 24);
    // Indices 5 and 16 are the title lines of two worked-example items; with LinksInTitle each
    // title is wrapped in a link to that item's own file.
    QCOMPARE(list.at(5), QStringLiteral("<strong>&nbsp;<a href=\"dl/alpha.zip\">Alpha</a></strong>"));
    QCOMPARE(list.at(16), QStringLiteral("<strong>&nbsp;<a href=\"/pub/beta.pdf\">Beta</a></strong>"));
}

void TestLinkList::linkTarget_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("target");
    // An empty prefix still puts a slash before the file name; a prefix gets exactly one slash
    // whether or not it already ends in one.
    QTest::newRow("empty prefix") << "" << false << "/f.zip";
    QTest::newRow("prefix without slash") << "http://h/dl" << false << "http://h/dl/f.zip";
    QTest::newRow("prefix with slash") << "http://h/dl/" << false << "http://h/dl/f.zip";
    // An item marked Full uses its FileName as the whole target and skips the prefix, empty or
    // not.
    QTest::newRow("full ignores prefix") << "http://h/dl" << true << "f.zip";
    QTest::newRow("full with empty prefix") << "" << true << "f.zip";
}

void TestLinkList::linkTarget()
{
    QFETCH(QString, prefix);
    QFETCH(bool, full);
    QFETCH(QString, target);
    TestSetup s({{"FileURLPrefix", prefix}, {"LinksInTitle", true}});
    s.add({{"Order", 1}, {"Title", "T"}, {"FileName", "f.zip"}, {"Full", full}});
    const QStringList list = s.list();
    // Index 0 is the title line and index 4 the file line, so both links must carry the same
    // target.
    QCOMPARE(list.at(0), "<strong>&nbsp;<a href=\"" + target + "\">T</a></strong>");
    QCOMPARE(list.at(4), "&nbsp;<a href=\"" + target + "\">f.zip</a></a>");
}

// An item's value reaches the page as it is where it stands as text, and is
// escaped only where it stands inside href="...": no name can end the
// attribute, split the tag or add an attribute of its own.
void TestLinkList::namesInEachPosition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("line");
    struct Name
    {
        // Text that leads each row name, before the position.
        const char *label;
        // The raw value as the item stores it.
        QString name;
        // The form expected inside href, after the prefix.
        QString inHref;
    };
    const QList<Name> names = {
        {"quote", "x\" onmouseover=\"alert(1)\" y.zip", "x&quot;%20onmouseover=&quot;alert(1)&quot;%20y.zip"},
        {"angle brackets", "a<b>.zip", "a&lt;b&gt;.zip"},
        {"ampersand", "a&b.zip", "a&amp;b.zip"},
        {"blank", "a b.zip", "a%20b.zip"},
        {"line break", "a\r\nb.zip", "a%0D%0Ab.zip"},
        {"tab and DEL", "a\tb\x7f.zip", "a%09b%7F.zip"},
    };
    const QString prefix = "http://h/dl/";
    for (const Name &n : names) {
        // addRow builds the row name as "label: position"; returning the QTestData reference lets
        // each call stream its four columns.
        const auto row = [&](const char *position) -> QTestData & {
            return QTest::addRow("%s: %s", n.label, position);
        };
        // For the title and file rows the value is both Title and FileName, so the link text shows
        // it raw while the href shows inHref.
        row("title link") << n.name << false << "title"
                          << "<strong>&nbsp;<a href=\"" + prefix + n.inHref + "\">" + n.name + "</a></strong>";
        row("file link") << n.name << false << "file"
                         << "&nbsp;<a href=\"" + prefix + n.inHref + "\">" + n.name + "</a></a>";
        // Version, date and size rows expect the value unescaped, even with quotes, angle brackets
        // or line breaks in it.
        row("version, as text") << n.name << false << "version"
                                << "   " + n.name;
        row("date, as text") << n.name << false << "date"
                             << "   " + n.name + "<br />";
        row("size, as text") << n.name << false << "size" << n.name + "<br /><br />";
        row("section, as text") << n.name << false << "section"
                                << "<h2>" + n.name + "</h2>";
    }
    // A link item's address: the same escaping, "&" of a query included
    // (the browser reads "&amp;" back as "&"); "%" already in it stays.
    QTest::newRow("full address") << "http://h/a b?x=1&y=\"2\"&z=%41" << true << "file"
                                  << "&nbsp;<a href=\"http://h/a%20b?x=1&amp;y=&quot;2&quot;&amp;z=%41\">"
                                     "http://h/a b?x=1&y=\"2\"&z=%41</a></a>";
}

void TestLinkList::namesInEachPosition()
{
    QFETCH(QString, name);
    QFETCH(bool, full);
    QFETCH(QString, position);
    QFETCH(QString, line);
    TestSetup s({{"FileURLPrefix", "http://h/dl/"},
                 {"LinksInTitle", true},
                 {"SectionTagShow", true},
                 {"SectionTagStart", "<h2>"},
                 {"SectionTagEnd", "</h2>"},
                 {"NotesTagShow", false}});
    // The name in the position under test; the other values are plain.
    const auto value = [&](const char *field, const char *plain) {
        // A case-insensitive match of the row's position against the field name, so only that one
        // field carries the name under test.
        return position.compare(QLatin1String(field), Qt::CaseInsensitive) == 0 ? name : QString::fromLatin1(plain);
    };
    // The title and file positions both put the name into Title and FileName, since a link's text
    // and target come from those two fields.
    const bool link = position == "title" || position == "file";
    s.add({{"Order", 1},
           {"Title", link ? name : "T"},
           {"FileName", link ? name : "f.zip"},
           {"Full", full},
           {"Version", value("version", "V")},
           {"Date", value("date", "D")},
           {"Size", value("size", "S")},
           {"Section", value("section", "Sec")}});
    const QStringList list = s.list();
    const QHash<QString, int> lineOf = {{"section", 0}, {"title", 1}, {"version", 2},
                                        {"date", 3},    {"file", 4},  {"size", 5}};
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(lineOf.value(position)), line);
}

// A line of the list that holds a marker is named by the item (and its
// value) or the Setup's text that put it there.
void TestLinkList::markerInTheList_data()
{
    QTest::addColumn<Values>("settings");
    QTest::addColumn<Values>("item");
    QTest::addColumn<QString>("problem");
    // Shared end of every expected message.
    const QString tail = ": a marker in the list would be taken for the page's own by the next Change File. Nothing "
                         "was changed";
    const Values item = {{"Order", 1}, {"Title", "Alpha"}, {"FileName", "a.zip"}};
    // An empty QString means listMarkerProblem found nothing to report.
    QTest::newRow("none") << Values{} << item << QString();
    QTest::newRow("start marker in the notes")
        << Values{} << (Values(item) << qMakePair(QStringLiteral("Notes"), QVariant("a\r\n<!-- LINKSTART -->")))
        << "The item \"Alpha\" holds the start marker \"<!-- LINKSTART -->\" in its notes" + tail;
    QTest::newRow("end marker in the file name")
        << Values{} << Values{{"Order", 1}, {"Title", "Beta"}, {"FileName", "x<!-- LINKEND -->.zip"}}
        << "The item \"Beta\" holds the end marker \"<!-- LINKEND -->\" in its file name" + tail;
    // The notes line is hidden, so the marker in it never reaches the page and is not reported.
    QTest::newRow("in a value whose line is off")
        << Values{{"NotesTagShow", false}}
        << (Values(item) << qMakePair(QStringLiteral("Notes"), QVariant("<!-- LINKSTART -->"))) << QString();
    // The version's tab matches the four blanks of the StartTag, since a tab in the page reads as
    // four spaces; the message quotes the Setup's tag, not the item's text.
    QTest::newRow("a tab that the page holds as blanks")
        << Values{{"StartTag", "<!--    go -->"}}
        << (Values(item) << qMakePair(QStringLiteral("Version"), QVariant("<!--\tgo -->")))
        << "The item \"Alpha\" holds the start marker \"<!--    go -->\" in its version" + tail;
    QTest::newRow("the Setup's Post tag") << Values{{"PostTagShow", true}, {"PostTagStart", "<!-- LINKEND -->"}} << item
                                          << "The Setup's Post tag holds the end marker \"<!-- LINKEND -->\"" + tail;
    // Neither the title tag alone nor the title alone holds the marker; only the line they make
    // together does, and the message names both.
    QTest::newRow("an item and the tags together")
        << Values{{"TitleTagStart", "<!-- LINK"}} << Values{{"Order", 1}, {"Title", "START -->"}}
        << "The item \"START -->\" and the Setup's tags make a line that holds the start marker \"<!-- LINKSTART "
           "-->\"" +
               tail;
}

void TestLinkList::markerInTheList()
{
    QFETCH(Values, settings);
    QFETCH(Values, item);
    QFETCH(QString, problem);
    TestSetup s(settings);
    s.add(item);
    // A new Setup's StartTag and EndTag are the LINKSTART and LINKEND comments the rows above
    // quote; rows that set their own StartTag are checked against that instead.
    QCOMPARE(wf::listMarkerProblem(wf::LinkListSettings::fromTable(*s.settings), *s.items,
                                   s.settings->text(u"StartTag"), s.settings->text(u"EndTag")),
             problem);
}

void TestLinkList::conditions_data()
{
    QTest::addColumn<Values>("settings");
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QStringList>("expected");

    // kPlainLines without the line at index, the one a hidden field would have produced.
    const auto without = [](int index) {
        QStringList lines = kPlainLines;
        lines.removeAt(index);
        return lines;
    };
    QTest::newRow("new Setup") << Values{} << true << kPlainLines;
    QTest::newRow("title off") << Values{{"TitleTagShow", false}} << true << without(0);
    QTest::newRow("version off") << Values{{"VersionTagShow", false}} << true << without(1);
    QTest::newRow("date off") << Values{{"DateTagShow", false}} << true << without(2);
    QTest::newRow("notes off") << Values{{"NotesTagShow", false}} << true << without(3);
    QTest::newRow("file off") << Values{{"FileNameTagShow", false}} << true << without(4);
    QTest::newRow("size off") << Values{{"SizeTagShow", false}} << true << without(5);
    // With the title hidden, LinksInTitle adds no line of its own and the file line keeps its
    // plain link.
    QTest::newRow("links in title, title off")
        << Values{{"TitleTagShow", false}, {"LinksInTitle", true}} << true << without(0);
    // Bullets wrap the item in one <li> inside one <ul>, the openers before its first line and the
    // closers after its last.
    QStringList bullets = kPlainLines;
    bullets.prepend("<li>");
    bullets.prepend("<ul>");
    bullets << "</li>"
            << "</ul>";
    QTest::newRow("bullets") << Values{{"BulletItems", true}} << true << bullets;
    QStringList prePost = kPlainLines;
    prePost.prepend("<div>");
    // Post is shown but its start tag is empty, so it still yields an empty line rather than none.
    prePost.append("");
    QTest::newRow("pre and post, empty post")
        << Values{{"PreTagShow", true}, {"PreTagStart", "<div>"}, {"PostTagShow", true}} << true << prePost;
    QStringList alt = kPlainLines;
    alt[4] = "&nbsp;<a href=\"http://www.example.com/Files/f.zip\">[Get it]</a></a>";
    QTest::newRow("alt link text") << Values{{"UseAltText", true}, {"AltLinkText", "[Get it]"}} << true << alt;
    QStringList tags = kPlainLines;
    // The FileName start tag goes inside the anchor and its end tag after the first closing </a>.
    tags[4] = "&nbsp;<a href=\"http://www.example.com/Files/f.zip\"><i>f.zip</a></i>";
    QTest::newRow("file tags inside and after anchor")
        << Values{{"FileNameTagStart", "<i>"}, {"FileNameTagEnd", "</i>"}} << true << tags;
    QTest::newRow("empty, bullets") << Values{{"BulletItems", true}} << false << QStringList{"<ul>", "</ul>"};
    QTest::newRow("empty, nothing on") << Values{} << false << QStringList{};
    // Pre shown with no start tag gives an empty first line; a list with no items still writes the
    // bullet pair, then the Post tag.
    QTest::newRow("empty, pre and post") << Values{{"BulletItems", true},
                                                   {"PreTagShow", true},
                                                   {"PostTagShow", true},
                                                   {"PostTagStart", "<hr>"}}
                                         << false << QStringList{"", "<ul>", "</ul>", "<hr>"};
}

void TestLinkList::conditions()
{
    QFETCH(Values, settings);
    QFETCH(bool, withItem);
    QFETCH(QStringList, expected);
    TestSetup s(settings);
    if (withItem)
        s.add(kPlainItem);
    QCOMPARE(s.list(), expected);
}

// The Checksum line follows the Size line, only when it is shown and the
// item has a checksum: a new Setup's list stays as it was.
void TestLinkList::checksumLine_data()
{
    QTest::addColumn<Values>("settings");
    QTest::addColumn<QString>("checksum");
    QTest::addColumn<QStringList>("expected");
    // 64 characters, the length of a SHA-256 digest written in hex.
    const QString sum(64, QLatin1Char('c'));
    QStringList withLine = kPlainLines;
    withLine << "SHA-256: " + sum + "<br />";
    QStringList afterFile = withLine;
    // Drops the Size line at index 5, so the checksum line follows the file line directly.
    afterFile.removeAt(5);
    // A new Setup hides the checksum line, so an item's checksum changes nothing.
    QTest::newRow("new Setup, checksum") << Values{} << sum << kPlainLines;
    QTest::newRow("shown, checksum") << Values{{"ChecksumTagShow", true}} << sum << withLine;
    QTest::newRow("shown, none") << Values{{"ChecksumTagShow", true}} << QString() << kPlainLines;
    QTest::newRow("shown, size off") << Values{{"ChecksumTagShow", true}, {"SizeTagShow", false}} << sum << afterFile;
    // Own tags replace both the "SHA-256: " lead and the "<br />" end; an empty end tag adds
    // nothing after the sum.
    QTest::newRow("own tags") << Values{{"ChecksumTagShow", true}, {"ChecksumTagStart", "<tt>"}, {"ChecksumTagEnd", ""}}
                              << sum << (QStringList(kPlainLines) << "<tt>" + sum);
}

void TestLinkList::checksumLine()
{
    QFETCH(Values, settings);
    QFETCH(QString, checksum);
    QFETCH(QStringList, expected);
    TestSetup s(settings);
    Values item = kPlainItem;
    item.append({"Checksum", checksum});
    s.add(item);
    QCOMPARE(s.list(), expected);
}

void TestLinkList::sections_data()
{
    QTest::addColumn<Values>("settings");
    QTest::addColumn<QStringList>("expected");
    // Items: A in section S, B in section S again, C without a section. Only
    // the title line is on, with an empty title tag pair.
    const Values base = {{"VersionTagShow", false},  {"DateTagShow", false},      {"NotesTagShow", false},
                         {"FileNameTagShow", false}, {"SizeTagShow", false},      {"TitleTagStart", ""},
                         {"TitleTagEnd", ""},        {"SectionTagStart", "<h2>"}, {"SectionTagEnd", "</h2>"}};
    // Titles only, each line being just the title, since the title tags are empty.
    QTest::newRow("sections off") << base << QStringList{"A", "B", "C"};
    // A heading goes before every item that has a section, even when it repeats the previous one;
    // C, without a section, gets none.
    QTest::newRow("sections on") << (Values(base) << qMakePair(QStringLiteral("SectionTagShow"), QVariant(true)))
                                 << QStringList{"<h2>S</h2>", "A", "<h2>S</h2>", "B", "C"};
    QTest::newRow("sections off, bullets")
        << (Values(base) << qMakePair(QStringLiteral("BulletItems"), QVariant(true)))
        << QStringList{"<ul>", "<li>", "A", "</li>", "<li>", "B", "</li>", "<li>", "C", "</li>", "</ul>"};
    // Each heading closes the open <ul> and opens a new one, so the list starts with an empty pair
    // and C stays in B's <ul>.
    QTest::newRow("sections on, bullets")
        << (Values(base) << qMakePair(QStringLiteral("BulletItems"), QVariant(true))
                         << qMakePair(QStringLiteral("SectionTagShow"), QVariant(true)))
        << QStringList{"<ul>", "</ul>", "<h2>S</h2>", "<ul>",  "<li>", "A", "</li>", "</ul>", "<h2>S</h2>",
                       "<ul>", "<li>",  "B",          "</li>", "<li>", "C", "</li>", "</ul>"};
}

void TestLinkList::sections()
{
    QFETCH(Values, settings);
    QFETCH(QStringList, expected);
    TestSetup s(settings);
    s.add({{"Order", 1}, {"Title", "A"}, {"Section", "S"}});
    s.add({{"Order", 2}, {"Title", "B"}, {"Section", "S"}});
    s.add({{"Order", 3}, {"Title", "C"}});
    QCOMPARE(s.list(), expected);
}

void TestLinkList::itemsFollowTableOrder()
{
    TestSetup s({{"VersionTagShow", false},
                 {"DateTagShow", false},
                 {"NotesTagShow", false},
                 {"FileNameTagShow", false},
                 {"SizeTagShow", false},
                 {"TitleTagStart", ""},
                 {"TitleTagEnd", ""}});
    // Added out of order, so the expected list can only come from the table's sort by Order, not
    // from insertion order.
    for (int order : {2, 3, 1})
        s.add({{"Order", order}, {"Title", QString::number(order)}});
    QCOMPARE(s.list(), (QStringList{"1", "2", "3"}));
    // Sorting descending reverses the list produced by the next s.list() call.
    s.items->setSortDescending(true);
    QCOMPARE(s.list(), (QStringList{"3", "2", "1"}));
}

void TestLinkList::insertsAfterStartLine_data()
{
    QTest::addColumn<int>("startLine");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("end");
    const QString item = QStringLiteral("<strong>T</strong>");
    // A startLine of −1 inserts at the very top; in every row the return is the index just past
    // the inserted line.
    QTest::newRow("no start marker: at the top") << -1 << QStringList{item, "a", "b"} << 1;
    QTest::newRow("after the first line") << 0 << QStringList{"a", item, "b"} << 2;
    QTest::newRow("after the last line") << 1 << QStringList{"a", "b", item} << 3;
}

void TestLinkList::insertsAfterStartLine()
{
    QFETCH(int, startLine);
    QFETCH(QStringList, page);
    QFETCH(int, end);
    TestSetup s({{"VersionTagShow", false},
                 {"DateTagShow", false},
                 {"NotesTagShow", false},
                 {"FileNameTagShow", false},
                 {"SizeTagShow", false}});
    s.add({{"Order", 1}, {"Title", "T"}});
    // A page without markers; startLine names the index after which the list goes.
    QStringList lines = {"a", "b"};
    QCOMPARE(wf::GenerateLinkList(*s.settings, *s.items, lines, startLine), end);
    QCOMPARE(lines, page);
}

QTEST_GUILESS_MAIN(TestLinkList)
#include "tst_linklist.moc"
