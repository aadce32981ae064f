#pragma once

#include "page/PageLines.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wf {

// The difference between two versions of a page, line by line: which lines
// of the first were removed and which lines of the second were added. It is
// kept small: the lines both versions share at their start and end are
// passed over at once, and in between the fewest removals and additions are
// found (Myers' algorithm), up to kMaxEdits of them. A middle part that
// differs in more lines than that counts as all removed and all added, which
// is still a true difference, only not the shortest.
class LineDiff
{
public:
    static constexpr int kMaxEdits = 2000;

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
    static LineDiff compare(const PageLines &before, const PageLines &after);
    static LineDiff compare(const QStringList &before, const QStringList &after);
    // The difference between two long pages that differ only in one stretch:
    // `before` and `after` hold their lines from `firstLine` on, up to and
    // beyond the lines that differ; the lines above `firstLine` are the same
    // in both, and so are the `linesBelow` lines below the two windows. Runs
    // and hunks count lines of the whole pages, and the windows hold every
    // line a hunk shows (three lines of context around each change).
    static LineDiff compareWindows(const PageLines &before, const PageLines &after, qsizetype firstLine,
                                   qsizetype linesBelow);

    // Every line of both versions, in order; in a changed stretch the
    // removed lines come before the added ones.
    const QList<Run> &runs() const { return m_runs; }
    qsizetype added() const { return m_added; }
    qsizetype removed() const { return m_removed; }
    bool isEmpty() const { return m_added == 0 && m_removed == 0; }

    // "n lines added, m removed" ("1 line added" for one).
    QString summary() const;

    // The difference in the unified format of diff -u: the two names on the
    // "---" and "+++" lines, then hunks with three lines of context. Empty
    // when nothing differs. Every line ends with a line feed.
    QString unified(const QString &beforeName, const QString &afterName) const;

private:
    void addRun(Run::Kind kind, qsizetype before, qsizetype after, qsizetype count);

    PageLines m_before;
    PageLines m_after;
    qsizetype m_offset = 0; // the line of the pages where both windows start
    QList<Run> m_runs;
    qsizetype m_added = 0;
    qsizetype m_removed = 0;
};

} // namespace wf
