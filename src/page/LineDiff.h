#pragma once

#include "page/PageLines.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace wf {

// The difference between two versions of a page, line by line: which lines
// of the first were removed and which lines of the second were added. It is
// kept small: the lines both versions share at their start and end are
// passed over at once, and in between the fewest removals and additions are
// found (Myers' algorithm), up to kMaxEdits of them. A middle part that
// differs in more lines than that counts as all removed and all added, which
// is still a true difference, only not the shortest.
//
// The second version is held as the first with one stretch of its lines
// replaced, so that a merge on a page of any size is compared without a copy
// of the lines it keeps.
class LineDiff
{
public:
    static constexpr int kMaxEdits = 2000;
    // The most lines the two versions may hold together for a comparison
    // line by line: their tables of where each line stands then take at
    // most 16 MiB. Past it a merge compares the stretch it replaces as a
    // whole (see compareSplice()).
    static constexpr qsizetype kMaxTableLines = qsizetype(1) << 20;

    // A stretch of lines. Same: `count` lines that stand in both versions,
    // from `before` in the first and from `after` in the second. Removed:
    // lines from `before` in the first, which stood just before line `after`
    // of the second. Added: lines from `after` in the second, which stand
    // where line `before` of the first was. Indices count from 0.
    struct Run
    {
        enum Kind { Same, Removed, Added };
        Kind kind;
        qsizetype before;
        qsizetype after;
        qsizetype count;
    };

    LineDiff() = default;
    // Lines are compared by their bytes; both versions are in one encoding.
    // Both need their tables.
    static LineDiff compare(const PageLines &before, const PageLines &after);
    static LineDiff compare(const QStringList &before, const QStringList &after);
    // The difference that putting `inserted` in place of lines [from, to) of
    // `before` makes: the second version is `before` with that stretch
    // replaced. `before` holds the lines of a long page from `firstLine` on,
    // up to and beyond the stretch; the lines above `firstLine` are the same
    // in both versions, and so are the `linesBelow` lines below `before`.
    // Runs and hunks count lines of the whole pages, and `before` holds
    // every line a hunk shows (three lines of context around each change).
    //
    // When `before` has no table (PageLines::windowWithoutTable()), the
    // stretch is compared as a whole: nothing differs when it reads line for
    // line as `inserted` does; otherwise all of it counts as removed and all
    // of `inserted` as added, one change, and comparedWhole() says so.
    // `inserted` needs its table.
    static LineDiff compareSplice(const PageLines &before, qsizetype from, qsizetype to, const PageLines &inserted,
                                  qsizetype firstLine, qsizetype linesBelow);

    // Every line of both versions, in order; in a changed stretch the
    // removed lines come before the added ones.
    const QList<Run> &runs() const { return m_runs; }
    qsizetype added() const { return m_added; }
    qsizetype removed() const { return m_removed; }
    bool isEmpty() const { return m_added == 0 && m_removed == 0; }
    // Whether the replaced stretch was compared as a whole, not line by line.
    bool comparedWhole() const { return m_whole; }

    // "n lines added, m removed" ("1 line added" for one).
    QString summary() const;

    // The difference in the unified format of diff -u: the two names on the
    // "---" and "+++" lines, then hunks with three lines of context. Empty
    // when nothing differs. Every line ends with a line feed. A difference
    // compared as a whole is one hunk, and a line above the "---" line says
    // why (patch and git apply pass over it).
    QString unified(const QString &beforeName, const QString &afterName) const;
    // The same text, written to `sink` as it is made: the lines of a page of
    // any size are never held as one text.
    void writeUnified(const QString &beforeName, const QString &afterName, const TextSink &sink) const;

private:
    void addRun(Run::Kind kind, qsizetype before, qsizetype after, qsizetype count);
    // Where line `j` of the second version's window stands: in `before` or
    // in `inserted`, and its index there.
    std::pair<const PageLines *, qsizetype> afterLine(qsizetype j) const;
    bool sameLine(qsizetype i, qsizetype j) const;
    // Writes lines [from, to) of the second version's window, as
    // PageLines::writeTexts() does.
    void writeAfter(qsizetype from, qsizetype to, QChar prefix, const TextSink &sink) const;

    PageLines m_before;
    PageLines m_inserted;
    qsizetype m_from = 0; // the stretch of m_before that m_inserted replaces
    qsizetype m_to = 0;
    qsizetype m_offset = 0; // the line of the pages where both windows start
    bool m_whole = false;
    QList<Run> m_runs;
    qsizetype m_added = 0;
    qsizetype m_removed = 0;
};

// A difference and the names its unified form gives the two versions, as
// diff and check print it.
struct PageDifference
{
    LineDiff changes;
    QString beforeName;
    QString afterName;

    void writeUnified(const TextSink &sink) const { changes.writeUnified(beforeName, afterName, sink); }
};

} // namespace wf
