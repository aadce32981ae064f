#include "page/LineDiff.h"

#include <QRandomGenerator>
#include <QTest>

using wf::LineDiff;
using wf::PageLines;

namespace {

QStringList letters(const char *text)
{
    QStringList lines;
    for (const char *c = text; *c; ++c)
        lines << QString(QLatin1Char(*c));
    return lines;
}

// Rebuilds both versions from the runs: every line of each must be covered,
// in order, and the Same lines must really be the same.
bool runsCoverBoth(const LineDiff &diff, const QStringList &before, const QStringList &after)
{
    QStringList first;
    QStringList second;
    for (const LineDiff::Run &run : diff.runs()) {
        if (run.kind != LineDiff::Run::Added && run.before != first.size())
            return false;
        if (run.kind != LineDiff::Run::Removed && run.after != second.size())
            return false;
        if (run.kind != LineDiff::Run::Added)
            first += before.mid(run.before, run.count);
        if (run.kind != LineDiff::Run::Removed)
            second += after.mid(run.after, run.count);
        if (run.kind == LineDiff::Run::Same && before.mid(run.before, run.count) != after.mid(run.after, run.count))
            return false;
    }
    return first == before && second == after;
}

qsizetype longestCommonSubsequence(const QStringList &a, const QStringList &b)
{
    QList<QList<qsizetype>> table(a.size() + 1, QList<qsizetype>(b.size() + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[i][j] =
                a.at(i - 1) == b.at(j - 1) ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    }
    return table[a.size()][b.size()];
}

} // namespace

class TestLineDiff : public QObject
{
    Q_OBJECT

private slots:
    void unifiedText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("unified");
        QTest::addColumn<QString>("summary");
        QTest::newRow("the same") << "abc"
                                  << "abc"
                                  << ""
                                  << "0 lines added, 0 removed";
        QTest::newRow("two hunks, as diff -u writes them") << "abcdefghijklm"
                                                           << "abXdefghijkmn"
                                                           << "--- old\n+++ new\n@@ -1,6 +1,6 @@\n a\n b\n-c\n+X\n d\n "
                                                              "e\n f\n@@ -9,5 +9,5 @@\n i\n j\n k\n-l\n m\n+n\n"
                                                           << "2 lines added, 2 removed";
        QTest::newRow("close changes share a hunk")
            << "abcdefgh"
            << "aXcdefYh"
            << "--- old\n+++ new\n@@ -1,8 +1,8 @@\n a\n-b\n+X\n c\n d\n e\n f\n-g\n+Y\n h\n"
            << "2 lines added, 2 removed";
        QTest::newRow("added at the top") << "ab"
                                          << "zab"
                                          << "--- old\n+++ new\n@@ -1,2 +1,3 @@\n+z\n a\n b\n"
                                          << "1 line added, 0 removed";
        QTest::newRow("from nothing") << ""
                                      << "ab"
                                      << "--- old\n+++ new\n@@ -0,0 +1,2 @@\n+a\n+b\n"
                                      << "2 lines added, 0 removed";
        QTest::newRow("to nothing") << "a"
                                    << ""
                                    << "--- old\n+++ new\n@@ -1 +0,0 @@\n-a\n"
                                    << "0 lines added, 1 removed";
        QTest::newRow("a replaced block lists its removals first")
            << "axyb"
            << "apqb"
            << "--- old\n+++ new\n@@ -1,4 +1,4 @@\n a\n-x\n-y\n+p\n+q\n b\n"
            << "2 lines added, 2 removed";
    }

    void unifiedText()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, unified);
        QFETCH(QString, summary);
        const QStringList a = letters(qPrintable(before));
        const QStringList b = letters(qPrintable(after));
        const LineDiff diff = LineDiff::compare(a, b);
        QCOMPARE(diff.unified("old", "new"), unified);
        QCOMPARE(diff.summary(), summary);
        QCOMPARE(diff.isEmpty(), unified.isEmpty());
        QVERIFY(runsCoverBoth(diff, a, b));
    }

    // On random versions the difference is always a true one and as short
    // as the longest common subsequence allows.
    void shortestOnRandomPages()
    {
        QRandomGenerator random(13);
        for (int round = 0; round < 300; ++round) {
            QStringList a;
            QStringList b;
            for (int i = random.bounded(0, 25); i > 0; --i)
                a << QString::number(random.bounded(4));
            for (int i = random.bounded(0, 25); i > 0; --i)
                b << QString::number(random.bounded(4));
            const LineDiff diff = LineDiff::compare(a, b);
            QVERIFY2(runsCoverBoth(diff, a, b), qPrintable(a.join(' ') + " / " + b.join(' ')));
            const qsizetype common = longestCommonSubsequence(a, b);
            QCOMPARE(diff.removed(), a.size() - common);
            QCOMPARE(diff.added(), b.size() - common);
        }
    }

    // Past the edit limit the middle counts as replaced whole; the shared
    // start and end still stay out of it.
    void manyEditsReplaceTheMiddle()
    {
        QStringList a{"head"};
        QStringList b{"head"};
        for (int i = 0; i < LineDiff::kMaxEdits; ++i) {
            a << QStringLiteral("old %1").arg(i);
            b << QStringLiteral("new %1").arg(i);
        }
        a << "tail";
        b << "tail";
        const LineDiff diff = LineDiff::compare(a, b);
        QCOMPARE(diff.removed(), LineDiff::kMaxEdits);
        QCOMPARE(diff.added(), LineDiff::kMaxEdits);
        QVERIFY(runsCoverBoth(diff, a, b));
        QCOMPARE(diff.runs().size(), 4);
    }

    // A stretch kept without a table of its lines is compared as a whole
    // with the lines that replace it: the same lines (a tab reading as four
    // spaces) are no change; anything else is one change of all of them,
    // even where a comparison line by line finds less, and the text says so.
    void stretchComparedWhole_data()
    {
        QTest::addColumn<QByteArray>("stretch");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QString>("unified");
        QTest::addColumn<QString>("byLine");
        const QString note = "The stretch from line 5 on is compared as a whole, not line by line (2 lines before, "
                             "%1 after): a comparison line by line would keep a table of %2 lines, more than "
                             "1048576.\n";
        const QString header = "--- old\n+++ new\n";
        QTest::newRow("the same") << QByteArray("x\r\ny\r\n") << QStringList{"x", "y"} << ""
                                  << "";
        QTest::newRow("the same, a tab as four spaces") << QByteArray("x\r\n\ty\r\n") << QStringList{"x", "    y"} << ""
                                                        << "";
        QTest::newRow("one line differs")
            << QByteArray("x\r\ny\n") << QStringList{"x", "z"}
            << note.arg(2).arg(16) + header + "@@ -2,8 +2,8 @@\n a\n b\n S\n-x\n-y\n+x\n+z\n E\n c\n d\n"
            << header + "@@ -3,7 +3,7 @@\n b\n S\n x\n-y\n+z\n E\n c\n d\n";
        QTest::newRow("a line more in place")
            << QByteArray("x\ry\r") << QStringList{"x", "y", "w"}
            << note.arg(3).arg(17) + header + "@@ -2,8 +2,9 @@\n a\n b\n S\n-x\n-y\n+x\n+y\n+w\n E\n c\n d\n"
            << header + "@@ -4,6 +4,7 @@\n S\n x\n y\n+w\n E\n c\n d\n";
        QTest::newRow("nothing in place")
            << QByteArray("x\r\ny\r\n") << QStringList{}
            << note.arg(0).arg(14) + header + "@@ -2,8 +2,6 @@\n a\n b\n S\n-x\n-y\n E\n c\n d\n"
            << header + "@@ -2,8 +2,6 @@\n a\n b\n S\n-x\n-y\n E\n c\n d\n";
    }

    void stretchComparedWhole()
    {
        QFETCH(QByteArray, stretch);
        QFETCH(QStringList, inserted);
        QFETCH(QString, unified);
        QFETCH(QString, byLine);
        // A page of ten lines whose stretch (lines 5 and 6) stands between S
        // and E; the window holds lines 2 to 9, as a merge keeps them: three
        // lines above the stretch and three below.
        const QByteArray page = "p\r\na\r\nb\r\nS\r\n" + stretch + "E\r\nc\r\nd\r\ne\r\n";
        const qsizetype from = page.indexOf("a\r\n");
        const qsizetype to = page.indexOf("e\r\n");
        const PageLines list = PageLines::fromTexts(inserted);
        const LineDiff whole =
            LineDiff::compareSplice(PageLines::windowWithoutTable(page, true, from, to, 8), 3, 5, list, 1, 1);
        const LineDiff lines = LineDiff::compareSplice(PageLines::window(page, true, from, to), 3, 5, list, 1, 1);

        QVERIFY(whole.comparedWhole());
        QVERIFY(!lines.comparedWhole());
        QCOMPARE(whole.unified("old", "new"), unified);
        QCOMPARE(lines.unified("old", "new"), byLine);
        QCOMPARE(whole.isEmpty(), unified.isEmpty());
        QCOMPARE(whole.removed(), unified.isEmpty() ? 0 : 2);
        QCOMPARE(whole.added(), unified.isEmpty() ? 0 : inserted.size());
    }

    // A line of megabytes is written in pieces of about a megabyte, which
    // join to its text: a character that a piece's end cuts in two comes
    // out whole, and tabs read as four spaces.
    void longLinesWrittenInPieces()
    {
        QByteArray line = "\t<p>";
        while (line.size() < (3 << 20))
            line += "\xc3\xa9t\xe2\x82\xac";
        const QByteArray page = "a\r\n" + line + "\r\nb\r\n";
        const LineDiff diff =
            LineDiff::compare(PageLines::window(page, true, 0, page.size()), PageLines::fromTexts({"a", "x", "b"}));
        QStringList pieces;
        diff.writeUnified("old", "new", [&](QStringView text) { pieces << text.toString(); });

        const QString text = QString::fromUtf8(line).replace('\t', "    ");
        QCOMPARE(pieces.join(QString()), "--- old\n+++ new\n@@ -1,3 +1,3 @@\n a\n-" + text + "\n+x\n b\n");
        QVERIFY(pieces.size() > 3);
        for (const QString &piece : std::as_const(pieces))
            QVERIFY(piece.size() <= (1 << 20) + 3);
    }
};

QTEST_GUILESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"
