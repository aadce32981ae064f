/*
 * Drives the page merge behind Change File on pages written into a temporary folder, and checks
 * the bytes written back, the status lines and the errors raised. Most tests build a Merge
 * fixture, which writes the page, adds one item and runs wf::ChangeFile, turning a thrown
 * wf::Error into a string; the test then compares the page, the status list and the files left in
 * the folder. Each _data slot feeds rows through QFETCH to the slot of the same name. The last
 * tests call the byte-level helpers directly: they check the block-wise marker check against a
 * whole-page scan, and the byte search against memmem().
 */
#include "FileSizeLimit.h"
#include "TestSetup.h"
#include "base/Error.h"
#include "base/FindBytes.h"
#include "base/Windows1252.h"
#include "log/SessionLog.h"
#include "page/PageMerge.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using wf::SessionLog;

namespace {

// Last status line of every successful merge; the trailing colon and space belong to the expected
// text, so comparisons must keep them.
const QString kCompleted = QStringLiteral("File change completed.: ");

// Only the title line, as "<li>title</li>", and short markers.
const Values kTitleOnly = {{"VersionTagShow", false},  {"DateTagShow", false},  {"NotesTagShow", false},
                           {"FileNameTagShow", false}, {"SizeTagShow", false},  {"TitleTagStart", "<li>"},
                           {"TitleTagEnd", "</li>"},   {"StartTag", "[start]"}, {"EndTag", "[end]"}};

// Joins the lines with CR LF, ends the last one too, and encodes the result as UTF-8: {"a", "b"}
// gives "a\r\nb\r\n". An empty list still gives "\r\n", which is one empty line, so callers that
// want an empty file pass an empty QByteArray instead.
QByteArray crlfLines(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// A ProgramFolder with the page Files.html (a new Setup's Filename) in it,
// and the Setup and status list that Change File works on.
struct Merge
{
    // Declared first so that it is built before folder and pagePath, which read its path during
    // member initialisation; the folder and everything in it go away with the fixture.
    QTemporaryDir dir;
    // Ends in a slash, so file names can be appended to it directly.
    QString folder = dir.path() + QLatin1Char('/');
    QString pagePath = folder + QStringLiteral("Files.html");
    TestSetup setup;
    // Status list the merge writes to, compared line by line by the tests.
    SessionLog lTrace;
    // Holds the message of a wf::Error caught by run(), and stays empty on success.
    QString error;

    // Writes the page bytes to Files.html and adds one item with Order 1 and the given title; if
    // the file cannot be opened, no page is written.
    explicit Merge(const QByteArray &page, const Values &settings = kTitleOnly, const QString &title = "A")
        : setup(settings)
    {
        QFile file(pagePath);
        if (file.open(QIODevice::WriteOnly))
            file.write(page);
        // With kTitleOnly this single item becomes the one list line "<li>A</li>" under the
        // default title.
        setup.add({{"Order", 1}, {"Title", title}});
    }

    // Runs the command; a failure's message lands in `error`.
    wf::MergedPage run()
    {
        // ChangeFile gets the folder and takes the page's name from the settings. A thrown
        // wf::Error becomes an empty MergedPage with its message in error, so the tests check
        // success and failure through the same fields.
        try {
            return wf::ChangeFile(folder, *setup.settings, *setup.items, lTrace);
        } catch (const wf::Error &e) {
            error = e.message();
            return {};
        }
    }

    // Reads the page back as bytes; an empty array also means the file could not be opened.
    QByteArray page() const
    {
        QFile file(pagePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lists plain files only; the tests expect just Files.html, so a backup or temporary copy left
    // behind would show up here.
    QStringList files() const { return QDir(folder).entryList(QDir::Files); }
};

} // namespace

class TestPageMerge : public QObject
{
    Q_OBJECT

private slots:
    void statusLinesOfAFortyLinePage();
    void markers_data();
    void markers();
    void markerInAnItemIsRefused();
    void lineEndings_data();
    void lineEndings();
    void tabsBecomeFourSpaces();
    void longStretchComparedWhole();
    void workedExampleTwiceGivesTheSamePage();
    void encodings_data();
    void encodings();
    void declaredCharset_data();
    void declaredCharset();
    void cursorEndsAtTheLastItem();
    void markersInPageEncoding_data();
    void markersInPageEncoding();
    void pendingEditsTakePart();
    void cannotOpen_data();
    void cannotOpen();
    void cannotCreateLeavesThePage();
    void markerCheckReadInBlocks_data();
    void markerCheckReadInBlocks();
    void markerSearchAsMemmem();
};

void TestPageMerge::statusLinesOfAFortyLinePage()
{
    QStringList page;
    for (int n = 1; n <= 40; ++n)
        page << (n == 12 ? QStringLiteral("[start]") : n == 15 ? QStringLiteral("[end]") : QString::number(n));
    Merge m(crlfLines(page));
    const wf::MergedPage merged = m.run();

    QCOMPARE(m.lTrace.lines(), (QStringList{"Start Line found at : 12", "End Line found at : 15", "Line : 13 deleted.",
                                            "Line : 14 deleted.", kCompleted}));
    QCOMPARE(merged.startLine, 11);
    QCOMPARE(merged.endLine, 14);
    QStringList expected = page;
    // Index 12 is the line "13", so removing two entries drops "13" and "14", the lines between
    // the markers, and the single list line takes their place.
    expected.remove(12, 2);
    expected.insert(12, QStringLiteral("<li>A</li>"));
    QCOMPARE(m.page(), crlfLines(expected));
}

// Each row gives the start marker, the page lines, the expected page (empty when the merge must
// fail), the status lines up to the failure, and the failure message with %1 for the path. The end
// marker is always kTitleOnly's "[end]".
void TestPageMerge::markers_data()
{
    QTest::addColumn<QString>("startTag");
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QStringList>("merged"); // empty: the command fails
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<QString>("error"); // %1 stands for the page's path

    const QString start = QStringLiteral("[start]");
    // What to do about a missing marker, with the markers of the row.
    const auto advice = [](const QString &startTag) {
        return QStringLiteral(". Add the two marker lines to the page where the list goes, \"%1\" and below it "
                              "\"[end]\", each on a line of its own (the user guide's section \"The marker "
                              "lines\"), then run Change File again")
            .arg(startTag);
    };
    // These messages keep %1 unfilled; markers() puts the page's native path there.
    const QString noStart = QStringLiteral("The start marker \"[start]\" was not found in %1") + advice(start);
    const QString noEnd =
        QStringLiteral("The end marker \"[end]\" was not found below the start marker in %1") + advice(start);

    // With no lines between the markers nothing is deleted, so no "deleted" status line appears,
    // and the list line goes between the two markers.
    QTest::newRow("adjacent markers") << start << QStringList{"a", "[start]", "[end]", "b"}
                                      << QStringList{"a", "[start]", "<li>A</li>", "[end]", "b"}
                                      << QStringList{"Start Line found at : 2", "End Line found at : 3", kCompleted}
                                      << QString();
    // A marker counts wherever it appears in a line; both marker lines stay whole, and only the
    // lines between them are replaced.
    QTest::newRow("markers inside longer lines")
        << start << QStringList{"x [start] y", "old", "<p>[end]</p>"}
        << QStringList{"x [start] y", "<li>A</li>", "<p>[end]</p>"}
        << QStringList{"Start Line found at : 1", "End Line found at : 3", "Line : 2 deleted.", kCompleted}
        << QString();
    QTest::newRow("start marker on two lines: the later counts")
        << start << QStringList{"[start]", "a", "[start]", "b", "[end]"}
        << QStringList{"[start]", "a", "[start]", "<li>A</li>", "[end]"}
        << QStringList{"Start Line found at : 1", "Start Line found at : 3", "End Line found at : 5",
                       "Line : 4 deleted.", kCompleted}
        << QString();
    QTest::newRow("end marker on two lines: the later counts")
        << start << QStringList{"[start]", "a", "[end]", "b", "[end]"} << QStringList{"[start]", "<li>A</li>", "[end]"}
        << QStringList{"Start Line found at : 1",
                       "End Line found at : 3",
                       "End Line found at : 5",
                       "Line : 2 deleted.",
                       "Line : 3 deleted.",
                       "Line : 4 deleted.",
                       kCompleted}
        << QString();
    // The end must be on a later line than the start, so this fails with the end-marker message
    // even though both markers were logged.
    QTest::newRow("both markers on one line")
        << start << QStringList{"a", "[start][end]", "b"} << QStringList()
        << QStringList{"Start Line found at : 2", "End Line found at : 2"} << noEnd;
    // An end above the only start does not count, so the merge reports the end as not found below
    // the start.
    QTest::newRow("end marker above the start marker")
        << start << QStringList{"[end]", "[start]", "x"} << QStringList()
        << QStringList{"End Line found at : 1", "Start Line found at : 2"} << noEnd;
    QTest::newRow("missing end marker") << start << QStringList{"[start]", "a"} << QStringList()
                                        << QStringList{"Start Line found at : 1"} << noEnd;
    QTest::newRow("missing start marker")
        << start << QStringList{"a", "[end]"} << QStringList() << QStringList{"End Line found at : 2"} << noStart;
    // The marker search is case-sensitive, so "[START]" is not the start marker, and only the end
    // line is logged.
    QTest::newRow("start marker in other letter case") << start << QStringList{"[START]", "x", "[end]"} << QStringList()
                                                       << QStringList{"End Line found at : 3"} << noStart;
    // An empty start marker is reported as not found, although findBytes itself matches an empty
    // needle at any position (see the last check of markerSearchAsMemmem).
    QTest::newRow("empty start marker") << QString() << QStringList{"[start]", "[end]"} << QStringList()
                                        << QStringList{"End Line found at : 2"}
                                        << QStringLiteral("The start marker \"\" was not found in %1") +
                                               advice(QString());
    // An empty file logs no line at all and fails on the start marker.
    QTest::newRow("empty page") << start << QStringList() << QStringList() << QStringList() << noStart;
}

void TestPageMerge::markers()
{
    QFETCH(QString, startTag);
    QFETCH(QStringList, page);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, status);
    QFETCH(QString, error);

    Values settings = kTitleOnly;
    // Appended after kTitleOnly's own StartTag; the rows expect this later entry to be the one
    // that applies.
    settings.append({"StartTag", startTag});
    // An empty row means an empty file; crlfLines would have turned it into "\r\n".
    const QByteArray before = page.isEmpty() ? QByteArray() : crlfLines(page);
    Merge m(before, settings);
    m.run();

    // A failure's reason stays in the list after the marker lines found.
    if (!error.isEmpty())
        status.append(error.arg(QDir::toNativeSeparators(m.pagePath)));
    // The failure message is the last status line, so it is appended here after the marker lines
    // the row lists.
    QCOMPARE(m.lTrace.lines(), status);
    if (error.isEmpty()) {
        QCOMPARE(m.error, QString());
        QCOMPARE(m.page(), crlfLines(merged));
    } else {
        QCOMPARE(m.error, error.arg(QDir::toNativeSeparators(m.pagePath)));
        // On failure the page keeps its exact bytes.
        QCOMPARE(m.page(), before);
    }
    // Whether the merge succeeds or fails, only the page remains in the folder: no backup or
    // temporary copy is left behind.
    QCOMPARE(m.files(), QStringList{"Files.html"});
}

// An item that holds a marker would make every merge find the list it wrote
// last time and add another: Change File and its preview (diff, check)
// refuse it, and the page stays as it was.
void TestPageMerge::markerInAnItemIsRefused()
{
    const QByteArray before = crlfLines({"a", "[start]", "<li>old</li>", "[end]", "b"});
    // The item's title holds "[start]". The status list then holds only the refusal and no marker
    // lines, and the page is not touched.
    Merge m(before, kTitleOnly, "Alpha [start] edition");
    const QString refusal = "The item \"Alpha [start] edition\" holds the start marker \"[start]\" in its title: a "
                            "marker in the list would be taken for the page's own by the next Change File. Nothing "
                            "was changed";
    m.run();
    QCOMPARE(m.error, refusal);
    QCOMPARE(m.lTrace.lines(), QStringList{refusal});
    QCOMPARE(m.page(), before);
    QCOMPARE(m.files(), QStringList{"Files.html"});

    // The preview is checked with its own log. mergeLinkList takes the page's full path rather
    // than the folder, and it must raise the same message.
    SessionLog quiet;
    QString previewError;
    try {
        wf::mergeLinkList(m.pagePath, *m.setup.settings, *m.setup.items, quiet);
    } catch (const wf::Error &e) {
        previewError = e.message();
    }
    QCOMPARE(previewError, refusal);
    QCOMPARE(m.page(), before);
}

// The inputs end their lines with CR LF, LF or a lone CR; the written page always uses CR LF and
// ends with one.
void TestPageMerge::lineEndings_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("merged");

    const QByteArray crlf = "a\r\n[start]\r\nold\r\n[end]\r\nb\r\n";
    const QByteArray written = "a\r\n[start]\r\n<li>A</li>\r\n[end]\r\nb\r\n";
    QTest::newRow("CR LF") << crlf << written;
    QTest::newRow("LF only") << QByteArray("a\n[start]\nold\n[end]\nb\n") << written;
    QTest::newRow("lone CR") << QByteArray("a\r[start]\rold\r[end]\rb\r") << written;
    // "\n\r" is an LF followed by a CR and ends two lines, so an empty line appears between
    // "[end]" and "b"; a CR directly followed by an LF is one break.
    QTest::newRow("mixed, LF CR is two breaks") << QByteArray("a\r[start]\nold\r\n[end]\n\rb")
                                                << QByteArray("a\r\n[start]\r\n<li>A</li>\r\n[end]\r\n\r\nb\r\n");
    // A last line without a break gets one when the page is written.
    QTest::newRow("no final line break") << QByteArray("a\r\n[start]\r\nold\r\n[end]\r\nb") << written;
    // Empty lines outside the markers are kept; the empty line between them is replaced like any
    // other line.
    QTest::newRow("empty lines stay") << QByteArray("\r\n[start]\r\n\r\n[end]\r\n\r\n")
                                      << QByteArray("\r\n[start]\r\n<li>A</li>\r\n[end]\r\n\r\n");
}

void TestPageMerge::lineEndings()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, merged);
    Merge m(page);
    m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), merged);
}

// Each tab becomes exactly four spaces, not a move to the next tab stop. In "\ta\t<b>" the second
// tab stands at column 5 and still gives four spaces where a tab stop of four would give three.
// Tabs are expanded in page lines, in the end marker's line (which still matches) and in the
// item's title.
void TestPageMerge::tabsBecomeFourSpaces()
{
    Merge m("\ta\t<b>\r\n[start]\r\n[end]\t\r\n", kTitleOnly, QStringLiteral("A\tB"));
    m.run();
    QCOMPARE(m.page(), QByteArray("    a    <b>\r\n[start]\r\n<li>A    B</li>\r\n[end]    \r\n"));
}

// A stretch between the markers with more lines than a comparison line by
// line keeps a table of is compared as a whole with the list: one change of
// all its lines, which the difference says. The page is merged as any other.
void TestPageMerge::longStretchComparedWhole()
{
    // Exactly kMaxTableLines old lines lie between the markers; with two lines above and two
    // below, the old page has stretch + 4 lines and the new page 5.
    const qsizetype stretch = wf::LineDiff::kMaxTableLines;
    Merge m("top\r\n[start]\r\n" + QByteArray("old\r\n").repeated(stretch) + "[end]\r\nbottom\r\n");
    const wf::MergedPage merged = m.run();

    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), QByteArray("top\r\n[start]\r\n<li>A</li>\r\n[end]\r\nbottom\r\n"));
    // comparedWhole() reports the fallback, while the summary still counts one line added and
    // every old line removed.
    QVERIFY(merged.changes.comparedWhole());
    QCOMPARE(merged.changes.summary(), QStringLiteral("1 line added, %1 removed").arg(stretch));
    const QString expected =
        QStringLiteral("The stretch from line 3 on is compared as a whole, not line by line (%1 lines before, 1 "
                       "after): a comparison line by line would keep a table of %2 lines, more than %3.\n")
            .arg(stretch)
            .arg(stretch + 9)
            .arg(wf::LineDiff::kMaxTableLines) +
        QStringLiteral("--- old\n+++ new\n@@ -1,%1 +1,5 @@\n top\n [start]\n").arg(stretch + 4) +
        QStringLiteral("-old\n").repeated(stretch) + QStringLiteral("+<li>A</li>\n [end]\n bottom\n");
    // The two labels given to unified() become the --- and +++ header lines.
    QVERIFY(merged.changes.unified("old", "new") == expected);
}

// The fixture file holds the expected page for kWorkedExampleSettings and the worked example's
// items. A second merge must rewrite the same bytes and report no change.
void TestPageMerge::workedExampleTwiceGivesTheSamePage()
{
    QFile fixture(QStringLiteral(WF_TEST_DATA "/linklist/worked_example.html"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();

    Merge m(crlfLines({"<html>", "<body>", "<h1>Downloads</h1>", "<p>Our files</p>", "<!-- LINKSTART -->",
                       "<li>an old item</li>", "<!-- LINKEND -->", "</body>", "</html>"}),
            kWorkedExampleSettings);
    // Removes the default item "A" so that only the worked example's items make up the list.
    m.setup.items->clear();
    addWorkedExampleItems(m.setup);

    const wf::MergedPage first = m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), expected);
    // The notes line, one line of the list, is three lines of the written page.
    const QStringList written = wf::pageOf(m.page()).texts();
    QCOMPARE(written.mid(13, 3), (QStringList{"First", "<br />", "Second<br />"}));

    const wf::MergedPage second = m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), expected);
    // Merging the same items again changes no line.
    QVERIFY(second.changes.isEmpty());
    // The first merge swaps "<li>an old item</li>" for 26 lines. startLine 4 is the 0-based
    // LINKSTART line, and endLine 4 + 26 + 1 = 31 is the LINKEND line below those 26.
    QCOMPARE(first.changes.summary(), QStringLiteral("26 lines added, 1 removed"));
    QCOMPARE(second.startLine, 4);
    // Below the 24 lines of the list, with the notes line read back as three.
    QCOMPARE(second.endLine, 4 + 26 + 1);
}

void TestPageMerge::encodings_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("merged");

    // A title some of whose characters Windows-1252 cannot hold, built from UCS-4 so that each
    // code point is given as one value.
    const QString title = QString::fromUcs4(U"Gr\u00fc\u00dfe \u03a9 \U0001F600");
    // A page whose bytes are UTF-8 gets the title as UTF-8 bytes, and its own line is kept as it
    // was.
    QTest::newRow("UTF-8 page stays UTF-8") << QByteArray("<p>Caf\xC3\xA9</p>\r\n[start]\r\n[end]\r\n") << title
                                            << QByteArray("<p>Caf\xC3\xA9</p>\r\n[start]\r\n"
                                                          "<li>Gr\xC3\xBC\xC3\x9F"
                                                          "e \xCE\xA9 \xF0\x9F\x98\x80</li>\r\n[end]\r\n");
    // The byte order mark before the first marker is kept, and the marker on that line is still
    // found.
    QTest::newRow("UTF-8 page keeps its byte order mark")
        << QByteArray("\xEF\xBB\xBF[start]\r\n[end]\r\n") << QStringLiteral("x")
        << QByteArray("\xEF\xBB\xBF[start]\r\n<li>x</li>\r\n[end]\r\n");
    // A page with bytes that are not UTF-8 is taken as Windows-1252: characters that encoding
    // holds are written as its bytes, and the others as decimal numeric character references.
    QTest::newRow("Windows-1252 page stays Windows-1252")
        << QByteArray("<p>Caf\xE9 \x80</p>\r\n[start]\r\n[end]\r\n") << title
        << QByteArray("<p>Caf\xE9 \x80</p>\r\n[start]\r\n<li>Gr\xFC\xDF"
                      "e &#937; &#128512;</li>\r\n[end]\r\n");
}

void TestPageMerge::encodings()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    QFETCH(QByteArray, merged);
    Merge m(page, kTitleOnly, title);
    m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), merged);
}

// The list is written in the charset the page's head declares; a page that
// declares none and is pure ASCII gets references, which any browser shows
// right whatever it guesses.
void TestPageMerge::declaredCharset_data()
{
    // Each row gives the markup inside head, one body line, and the bytes expected for the title
    // between <li> and </li>.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("list");

    const QByteArray ascii = "<p>cafe</p>";
    const QByteArray utf8 = "caf\xC3\xA9 \xE2\x82\xAC";
    const QByteArray windows1252 = "caf\xE9 \x80";
    const QByteArray latin1 = "caf\xE9 &#8364;";
    const QByteArray references = "caf&#233; &#8364;";
    // The body is ASCII, so the declaration alone decides the encoding.
    QTest::newRow("meta charset UTF-8") << QByteArray("<meta charset=\"UTF-8\">") << ascii << utf8;
    QTest::newRow("meta charset windows-1252") << QByteArray("<meta charset='windows-1252' />") << ascii << windows1252;
    // The http-equiv form is read too, whatever its letter case; for ISO-8859-1 one character of
    // the title is written as a byte and the other as a reference.
    QTest::newRow("http-equiv iso-8859-1")
        << QByteArray("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">") << ascii
        << latin1;
    QTest::newRow("latin1, another name of it") << QByteArray("<meta charset=latin1>") << ascii << latin1;
    // A declared charset of another kind, here ISO-8859-2, gets references for both characters.
    QTest::newRow("a charset of another kind") << QByteArray("<meta charset=\"iso-8859-2\">") << ascii << references;
    // With no declaration and an all-ASCII page, the list is written as references.
    QTest::newRow("none, page of ASCII") << QByteArray("<title>x</title>") << ascii << references;
    // With no declaration, non-ASCII bytes decide: valid UTF-8 keeps UTF-8, and other bytes mean
    // Windows-1252.
    QTest::newRow("none, UTF-8 bytes") << QByteArray() << QByteArray("<p>\xC3\xBC</p>") << utf8;
    QTest::newRow("none, Windows-1252 bytes") << QByteArray() << QByteArray("<p>\xFC</p>") << windows1252;
    // A meta after </head> is not taken as the page's declaration.
    QTest::newRow("declared only in the body")
        << QByteArray("<title>x</title></head><body><meta charset=utf-8>") << ascii << references;
}

void TestPageMerge::declaredCharset()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, list);
    // The head is closed after the row's markup unless the row closes it itself, as the
    // body-declaration row does.
    const QByteArray top = "<html><head>" + head + (head.contains("</head>") ? "" : "</head>") + "\r\n" + body + "\r\n";
    Merge m(top + "[start]\r\n[end]\r\n", kTitleOnly, QString::fromUtf8("caf\u00e9 \u20ac"));
    m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.page(), top + "[start]\r\n<li>" + list + "</li>\r\n[end]\r\n");
}

// Change File made the list from every item: the grid's current row is the
// last one afterwards.
void TestPageMerge::cursorEndsAtTheLastItem()
{
    // Three items in all; the cursor is put on the first before the merge and must be on row 2,
    // the last, after it.
    Merge m("[start]\r\n[end]\r\n");
    m.setup.add({{"Order", 2}, {"Title", "B"}});
    m.setup.add({{"Order", 3}, {"Title", "C"}});
    m.setup.items->first();
    m.run();
    QCOMPARE(m.error, QString());
    QCOMPARE(m.setup.items->currentRow(), 2);
}

// Markers are looked for in the page's own bytes: a marker is found only
// where the page's encoding writes it, and never across a line break.
void TestPageMerge::markersInPageEncoding_data()
{
    // Rows give the page bytes, the start marker, and the expected page, which is empty when the
    // start marker must not be found; the end marker stays "[end]".
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("startTag");
    QTest::addColumn<QByteArray>("merged"); // empty: no start marker was found

    const QString accented = QString::fromUtf8("<!-- d\xC3\xA9"
                                               "but -->");
    // The page's only non-ASCII byte is in the marker line, so the page is Windows-1252 and the
    // marker is found in that encoding's bytes.
    QTest::newRow("Windows-1252 page, accented marker") << QByteArray("x\r\n<!-- d\xE9"
                                                                      "but -->\r\n[end]\r\n")
                                                        << accented
                                                        << QByteArray("x\r\n<!-- d\xE9"
                                                                      "but -->\r\n<li>A</li>\r\n[end]\r\n");
    // The same marker is found in its UTF-8 bytes; the LF-only page without a last break is
    // written back with CR LF throughout.
    QTest::newRow("UTF-8 page, accented marker") << QByteArray("<!-- d\xC3\xA9"
                                                               "but -->\nold\n[end]")
                                                 << accented
                                                 << QByteArray("<!-- d\xC3\xA9"
                                                               "but -->\r\n<li>A</li>\r\n[end]\r\n");
    // A byte before the marker that is not valid UTF-8 makes the page Windows-1252, so the
    // marker's UTF-8 spelling on the next line no longer matches.
    QTest::newRow("accented marker, other encoding on the page") << QByteArray("\xE9\r\n<!-- d\xC3\xA9"
                                                                               "but -->\r\n[end]\r\n")
                                                                 << accented << QByteArray();
    // The page holds the character only as a reference, and a marker Windows-1252 cannot write is
    // not found.
    QTest::newRow("marker Windows-1252 cannot hold")
        << QByteArray("\xE9 &#937;\r\n[end]\r\n") << QString::fromUtf8("\xCE\xA9") << QByteArray();
    // A marker that contains CR LF never matches, even though the same bytes are in the page.
    QTest::newRow("marker holding a line break")
        << QByteArray("[st\r\nart]\r\n[end]\r\n") << QStringLiteral("[st\r\nart]") << QByteArray();
}

void TestPageMerge::markersInPageEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, startTag);
    QFETCH(QByteArray, merged);

    Values settings = kTitleOnly;
    settings.append({"StartTag", startTag});
    Merge m(page, settings);
    m.run();
    // Every not-found failure starts with "The start marker", and the page stays byte for byte as
    // it was.
    if (merged.isEmpty()) {
        QVERIFY(m.error.startsWith(QStringLiteral("The start marker")));
        QCOMPARE(m.page(), page);
    } else {
        QCOMPARE(m.error, QString());
        QCOMPARE(m.page(), merged);
    }
}

// The start marker "[s]" and the title "typed" exist only as unposted edits; the merge must use
// both.
void TestPageMerge::pendingEditsTakePart()
{
    Merge m("[s]\r\n[end]\r\n");
    m.setup.settings->edit();
    m.setup.settings->setText(u"StartTag", QStringLiteral("[s]"));
    m.setup.items->edit();
    m.setup.items->setText(u"Title", QStringLiteral("typed"));
    m.run();
    // Neither table is left in edit mode after the merge.
    QVERIFY(!m.setup.settings->isEditing());
    QVERIFY(!m.setup.items->isEditing());
    QCOMPARE(m.page(), QByteArray("[s]\r\n<li>typed</li>\r\n[end]\r\n"));
}

// One Filename names no file, and an empty Filename gets its own message.
void TestPageMerge::cannotOpen_data()
{
    QTest::addColumn<QString>("filename");
    QTest::newRow("missing page") << "Missing.html";
    QTest::newRow("empty Filename") << "";
}

void TestPageMerge::cannotOpen()
{
    QFETCH(QString, filename);
    Values settings = kTitleOnly;
    // Overrides TestSetup's Filename, the name the fixture's page was written under.
    settings.append({"Filename", filename});
    Merge m("[start]\r\n[end]\r\n", settings);
    m.run();
    QCOMPARE(m.error, filename.isEmpty() ? QString("The Setup names no page (Filename is empty)")
                                         : "Cannot open file " + QDir::toNativeSeparators(m.folder + filename));
    // Both failures come before any status line is written.
    QCOMPARE(m.lTrace.count(), 0);
}

// A file size limit of 64 bytes makes writing the merged page fail, while the 16-byte page is
// already on disk.
void TestPageMerge::cannotCreateLeavesThePage()
{
#ifdef Q_OS_UNIX
    const QByteArray page = "[start]\r\n[end]\r\n";
    // A 200-character title makes the merged page far longer than 64 bytes.
    Merge m(page, kTitleOnly, QString(200, QLatin1Char('x')));
    {
        // Scoped so that the limit is lifted before page() and files() read the folder.
        FileSizeLimit limit(64); // the merged page is longer
        m.run();
    }
    const QString prefix = "Cannot create file " + QDir::toNativeSeparators(m.pagePath) + ": ";
    // The message names the path and then gives a reason after the colon that is not empty.
    QVERIFY2(m.error.startsWith(prefix) && m.error.size() > prefix.size(), qPrintable(m.error));
    QCOMPARE(m.page(), page);
    QCOMPARE(m.files(), QStringList{"Files.html"}); // no temporary file left
    // Both markers were found, but no "completed" line follows the failed write; since the markers
    // are adjacent, no "deleted" lines appear either.
    QCOMPARE(m.lTrace.lines(), (QStringList{"Start Line found at : 1", "End Line found at : 2"}));
#else
    QSKIP("needs a per-process file size limit");
#endif
}

// holds is true when the whole-page scan finds a start line and an end line below it.
void TestPageMerge::markerCheckReadInBlocks_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("startTag");
    QTest::addColumn<QString>("endTag");
    QTest::addColumn<bool>("holds");
    const QString s = QStringLiteral("<!-- start -->");
    const QString e = QStringLiteral("<!-- end -->");
    QTest::newRow("CR LF, in order") << QByteArray("a\r\n<!-- start -->\r\nb\r\n<!-- end -->\r\nc\r\n") << s << e
                                     << true;
    QTest::newRow("lone CRs") << QByteArray("a\r<!-- start -->\rb\r<!-- end -->\r") << s << e << true;
    QTest::newRow("LFs, no last break") << QByteArray("<!-- start -->\n<!-- end -->") << s << e << true;
    // The end comes before the start, so nothing holds.
    QTest::newRow("end first") << QByteArray("<!-- end -->\r\n<!-- start -->\r\n") << s << e << false;
    QTest::newRow("one line holds both") << QByteArray("x<!-- start --><!-- end -->\r\n") << s << e << false;
    // The last start lies below the only end, so nothing holds.
    QTest::newRow("the last start counts")
        << QByteArray("<!-- start -->\n<!-- end -->\n<!-- start -->\n") << s << e << false;
    // A marker split across two lines never matches.
    QTest::newRow("a marker across a line break")
        << QByteArray("<!-- sta\r\nrt -->\r\n<!-- end -->\r\n") << s << e << false;
    // The page's tab counts as four spaces, which matches the marker's four spaces.
    QTest::newRow("a tab for the marker's spaces")
        << QByteArray("<!--\tstart -->\r\n<!-- end -->\r\n") << QStringLiteral("<!--    start -->") << e << true;
    // Only the lines that hold the marker's longest run without a space are
    // looked at with their tabs expanded.
    QTest::newRow("a tab for the marker's spaces, tabs on other lines")
        << QByteArray("x\ty\r\n<!--\tstart -->\r\nz\tw\r\n<!-- end -->\r\n") << QStringLiteral("<!--    start -->") << e
        << true;
    // The line "start\t-->" holds the marker's longest run "start" and gets its tab expanded, yet
    // "start    -->" still lacks "<!--", so the marker does not match.
    QTest::newRow("the marker's longest run on a line with a tab, the rest not")
        << QByteArray("start\t-->\r\n<!-- end -->\r\n") << QStringLiteral("<!--    start -->") << e << false;
    QTest::newRow("a marker of spaces only, made by a tab")
        << QByteArray("a\tb\r\n<!-- end -->\r\n") << QStringLiteral("   ") << e << true;
    // A 5000-byte line makes most block sizes carry a partial line from one read into the next.
    QTest::newRow("a long line before the markers")
        << (QByteArray(5000, 'x') + "\r\n<!-- start -->\r\n<!-- end -->") << s << e << true;
    // An empty file holds neither marker.
    QTest::newRow("empty") << QByteArray() << s << e << false;
    const QString accented = QStringLiteral("<!-- d\u00e9but -->");
    QTest::newRow("Windows-1252 page") << QByteArray("<!-- d\xe9"
                                                     "but -->\r\n<!-- end -->\r\n")
                                       << accented << e << true;
    QTest::newRow("UTF-8 page") << QByteArray("<!-- d\xc3\xa9"
                                              "but -->\r\n<!-- end -->\r\n")
                                << accented << e << true;
    // One byte that is not UTF-8, far from the marker, makes the whole page
    // Windows-1252: the UTF-8 spelling then no longer counts.
    QTest::newRow("UTF-8 marker, one Windows-1252 byte later") << QByteArray("<!-- d\xc3\xa9"
                                                                             "but -->\r\n<!-- end -->\r\nna\xefve\r\n")
                                                               << accented << e << false;
}

// The check reads the page a block at a time; whatever the blocks, it says
// what the whole page's marker scan says.
void TestPageMerge::markerCheckReadInBlocks()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, startTag);
    QFETCH(QString, endTag);
    QFETCH(bool, holds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(page), page.size());
    file.close();
    // The reference answer comes from reading and scanning the whole file at once, and the row's
    // holds must agree with it.
    const wf::MarkerScan whole = wf::scanMarkers(wf::readPageFile(path), startTag, endTag);
    QCOMPARE(whole.startLine >= 0 && whole.endLine > whole.startLine, holds);
    // Block sizes run from 1 byte, which splits every marker and every CR LF pair, up to 4 << 20 =
    // 4,194,304 bytes, which reads each of these pages in one go.
    for (const qsizetype block : {1, 2, 3, 5, 8, 13, 64, 4 << 20})
        QVERIFY2(wf::holdsListMarkers(path, startTag, endTag, block) == holds, qPrintable(QString::number(block)));
}

QTEST_GUILESS_MAIN(TestPageMerge)
// The marker search finds what memmem() finds, from every starting place,
// and the search for the last places of two markers the last of those:
// short texts of few letters, so that a needle's first and last bytes stand
// often, at every distance from the text's end and from 16-byte steps.
void TestPageMerge::markerSearchAsMemmem()
{
    // A fixed seed of 11 draws the same texts on every run, so a failure can be replayed.
    QRandomGenerator random(11);
    // Bytes come from a four-letter alphabet, so needles match often by chance.
    const auto text = [&](qsizetype length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = "<!-a"[random.bounded(4)];
        return bytes;
    };
    // Reference for the last match: the highest start where the whole needle fits and matches, or
    // -1 when the needle is empty or never occurs.
    const auto lastByMemmem = [](const QByteArray &haystack, const QByteArray &needle) {
        qsizetype last = -1;
        for (qsizetype from = 0; !needle.isEmpty() && from < haystack.size(); ++from) {
            if (memcmp(haystack.constData() + from, needle.constData(),
                       std::size_t(std::min(needle.size(), haystack.size() - from))) == 0 &&
                from + needle.size() <= haystack.size())
                last = from;
        }
        return last;
    };
    // Haystacks of 0 to 99 bytes, in a third of the nonempty ones one byte made a tab, with two
    // needles of 0 to 11 bytes each, which may be empty.
    for (int round = 0; round < 3000; ++round) {
        QByteArray haystack = text(random.bounded(100));
        if (!haystack.isEmpty() && random.bounded(3) == 0)
            haystack[random.bounded(int(haystack.size()))] = '\t';
        const QByteArray first = text(random.bounded(12));
        const QByteArray second = text(random.bounded(12));
        const wf::LastPlaces places = wf::lastPlaces(haystack, first, second);
        QCOMPARE(places.first, lastByMemmem(haystack, first));
        QCOMPARE(places.second, lastByMemmem(haystack, second));
        // tab reports whether the haystack holds any tab at all.
        QCOMPARE(places.tab, haystack.contains('\t'));
    }
    // Needles of 1 to 20 bytes are tried from every start up to one past the end.
    for (int round = 0; round < 3000; ++round) {
        const QByteArray haystack = text(random.bounded(80));
        const QByteArray needle = text(1 + random.bounded(20));
        for (qsizetype from = 0; from <= haystack.size() + 1; ++from) {
            // A start past the end expects -1, and memmem is not called for it.
            const void *found = from > haystack.size()
                                    ? nullptr
                                    : memmem(haystack.constData() + from, std::size_t(haystack.size() - from),
                                             needle.constData(), std::size_t(needle.size()));
            // The found pointer becomes an offset from the start of the whole haystack, the form
            // findBytes returns.
            const qsizetype expected = found ? static_cast<const char *>(found) - haystack.constData() : -1;
            QCOMPARE(wf::findBytes(haystack, needle, from), expected);
        }
    }
    // An empty needle is found right at the starting position.
    QCOMPARE(wf::findBytes("<!-- END -->", "", 3), qsizetype(3));
}

#include "tst_pagemerge.moc"
