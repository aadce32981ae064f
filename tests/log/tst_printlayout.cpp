/*
 * Checks that wf::layoutStatusLog turns a header and the log's lines into text runs placed on
 * pages of a given size. Every case uses fixedMetrics, so each expected x and y can be worked out
 * by hand from widths of 6 or 12 and rows 12 apart. describe prints each run with its page, so a
 * failed comparison shows the first run that differs. The cases cover wrapping, tab stops, page
 * breaks, and pages too small for one character or for two rows.
 */
#include "log/PrintLayout.h"

#include <QTest>

namespace {

// Fixed metrics: a character is 6 wide ("W" and a surrogate pair 12), a
// character 10 high, so a row of text takes 12 and a tab stop is every 48.
wf::PrintMetrics fixedMetrics()
{
    wf::PrintMetrics m;
    m.height = 10;
    m.averageCharWidth = 6;
    m.advance = [](QStringView c) { return c == QLatin1Char('W') || c.size() == 2 ? 12.0 : 6.0; };
    return m;
}

// The pages as "page x,y text", one entry per run, so a difference shows
// where it is.
QStringList describe(const QList<wf::PrintPage> &pages)
{
    QStringList runs;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        for (const wf::PrintRun &run : pages.at(p).runs)
            runs << QStringLiteral("%1 %2,%3 %4").arg(p + 1).arg(run.position.x()).arg(run.position.y()).arg(run.text);
    }
    return runs;
}

// The header "H" and the line of two blanks open every layout.
const QStringList kOpening = {"1 0,0 H", "1 0,12   "};

} // namespace

class TestPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void emptyLogIsOnePage();
};

void TestPrintLayout::layout_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QStringList>("runs");

    // Every expected list starts with kOpening, so the log's first line sits at y 24. Pages of
    // 1000 by 1000 neither wrap nor break these short lines.
    const QSizeF tall(1000, 1000);
    QTest::newRow("lines one under another")
        << QStringList{"a", "bc"} << tall << (kOpening + QStringList{"1 0,24 a", "1 0,36 bc"});
    // An empty line draws no run and moves down only the character height of 10, not 12: a at 24,
    // the empty row at 36, b at 46.
    QTest::newRow("empty line takes the character height")
        << QStringList{"a", "", "b"} << tall << (kOpening + QStringList{"1 0,24 a", "1 0,46 b"});
    // Five characters of 6 fill a width of 30 exactly, so a row may reach the edge and the sixth
    // character starts the next row.
    QTest::newRow("wraps after the last character that fits")
        << QStringList{"abcdefghijkl"} << QSizeF(30, 1000)
        << (kOpening + QStringList{"1 0,24 abcde", "1 0,36 fghij", "1 0,48 kl"});
    // W W a is 12+12+6 = 30 and fits; a third W would reach 36, so it wraps alone.
    QTest::newRow("wide characters") << QStringList{"WWa", "WWW"} << QSizeF(30, 1000)
                                     << (kOpening + QStringList{"1 0,24 WWa", "1 0,36 WW", "1 0,48 W"});
    // Each emoji is two UTF-16 units measured as one character 12 wide: 6+12+12 = 30 fills the
    // row, and the wrap falls before b, never inside a pair.
    QTest::newRow("a surrogate pair stays whole")
        << QStringList{QString::fromUcs4(U"a\U0001F600\U0001F600b")} << QSizeF(30, 1000)
        << (kOpening + QStringList{QString::fromUcs4(U"1 0,24 a\U0001F600\U0001F600"), "1 0,36 b"});
    // Text after a tab becomes its own run at the stop. After abcdefgh, already at 48, the tab
    // goes on to 96; two tabs after a go to 48, then 96.
    QTest::newRow("tabs to multiples of eight average widths")
        << QStringList{"a\tb", "\tb", "abcdefgh\tx", "a\t\tb"} << tall
        << (kOpening +
            QStringList{"1 0,24 a", "1 48,24 b", "1 48,36 b", "1 0,48 abcdefgh", "1 96,48 x", "1 0,60 a", "1 96,60 b"});
    // At width 60 the stop at 96 lies past the edge, so x starts the next row at the first stop,
    // 48.
    QTest::newRow("a tab past the edge goes to the next row")
        << QStringList{"abcdefgh\tx"} << QSizeF(60, 1000) << (kOpening + QStringList{"1 0,24 abcdefgh", "1 48,36 x"});
    // A row starts on a page only while its top is at most the page height less 24. At height 60,
    // b at 36 stays and c at 48 opens page 2 at y 0.
    QTest::newRow("a page ends two line heights above the bottom")
        << QStringList{"a", "b", "c"} << QSizeF(100, 60) << (kOpening + QStringList{"1 0,24 a", "1 0,36 b", "2 0,0 c"});
    QTest::newRow("a wrapped line goes on on the next page")
        << QStringList{"abcdefg"} << QSizeF(30, 48) << (kOpening + QStringList{"1 0,24 abcde", "2 0,0 fg"});
    // Width 5 fits no 6-wide character, yet each row still takes one. The two blanks split over
    // two rows, and a and b drop to 36 and 48.
    QTest::newRow("narrower than a character: one per row")
        << QStringList{"ab"} << QSizeF(5, 1000)
        << QStringList{"1 0,0 H", "1 0,12  ", "1 0,24  ", "1 0,36 a", "1 0,48 b"};
    // Height 10 leaves room for no row at all, yet each page takes one, so the header, the blank
    // line and a land on three pages.
    QTest::newRow("shorter than two rows: one row per page")
        << QStringList{"a"} << QSizeF(100, 10) << QStringList{"1 0,0 H", "2 0,0   ", "3 0,0 a"};
}

void TestPrintLayout::layout()
{
    QFETCH(QStringList, lines);
    QFETCH(QSizeF, page);
    QFETCH(QStringList, runs);
    QCOMPARE(describe(wf::layoutStatusLog(lines, QStringLiteral("H"), fixedMetrics(), page)), runs);
}

void TestPrintLayout::emptyLogIsOnePage()
{
    const QList<wf::PrintPage> pages = wf::layoutStatusLog({}, QStringLiteral("H"), fixedMetrics(), QSizeF(100, 100));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(describe(pages), kOpening);
}

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
