#include "page/LineDiff.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace wf {

namespace {

constexpr int kContext = 3;

enum class Step : char { Same, Removed, Added };

// Walks back from the end through the rounds that found it; trace[d] holds
// the furthest x of every diagonal k in [-d, d] at the start of round d.
std::vector<Step> backtrack(const std::vector<std::vector<int>> &trace, int n, int m)
{
    std::vector<Step> steps;
    int x = n;
    int y = m;
    for (int d = static_cast<int>(trace.size()) - 1; d > 0; --d) {
        const std::vector<int> &start = trace[static_cast<size_t>(d)];
        const auto furthest = [&](int k) { return start[static_cast<size_t>(k + d)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && furthest(k - 1) < furthest(k + 1));
        const int previousK = down ? k + 1 : k - 1;
        const int previousX = furthest(previousK);
        const int previousY = previousX - previousK;
        for (; x > previousX && y > previousY; --x, --y)
            steps.push_back(Step::Same);
        steps.push_back(down ? Step::Added : Step::Removed);
        x = previousX;
        y = previousY;
    }
    for (; x > 0; --x)
        steps.push_back(Step::Same);
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// The shortest edit from n lines of a to m lines of b (Myers, "An O(ND)
// Difference Algorithm and Its Variations"), or nothing when it takes more
// than `maxEdits` removals and additions. `same(x, y)` tells whether line x
// of a (from 0) reads as line y of b.
template<typename Same>
std::optional<std::vector<Step>> shortestEdit(int n, int m, int maxEdits, const Same &same)
{
    // Lengths further apart than the limit need more edits than it allows.
    if (std::abs(n - m) > maxEdits)
        return std::nullopt;
    const int limit = std::min(n + m, maxEdits);
    const int offset = limit + 1;
    std::vector<int> furthest(static_cast<size_t>(2 * limit + 3), 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= limit; ++d) {
        trace.emplace_back(furthest.begin() + (offset - d), furthest.begin() + (offset + d + 1));
        for (int k = -d; k <= d; k += 2) {
            const auto at = [&](int diagonal) -> int & { return furthest[static_cast<size_t>(offset + diagonal)]; };
            int x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m)
                return backtrack(trace, n, m);
        }
    }
    return std::nullopt;
}

// A range of a hunk header: "start,length" counted from 1, "start" alone
// for one line, and the line before it for none.
QString hunkRange(qsizetype start, qsizetype length)
{
    if (length == 0)
        return QStringLiteral("%1,0").arg(start);
    if (length == 1)
        return QString::number(start + 1);
    return QStringLiteral("%1,%2").arg(start + 1).arg(length);
}

} // namespace

LineDiff LineDiff::compare(const QStringList &before, const QStringList &after)
{
    return compare(PageLines::fromTexts(before), PageLines::fromTexts(after));
}

LineDiff LineDiff::compare(const PageLines &before, const PageLines &after)
{
    return compareSplice(before, 0, before.size(), after, 0, 0);
}

LineDiff LineDiff::compareSplice(const PageLines &before, qsizetype from, qsizetype to, const PageLines &inserted,
                                 qsizetype firstLine, qsizetype linesBelow)
{
    LineDiff diff;
    diff.m_before = before;
    diff.m_inserted = inserted;
    diff.m_from = from;
    diff.m_to = to;
    diff.m_offset = firstLine;
    // Runs count lines of the whole pages: from here on, as the windows'
    // lines plus the lines above them.
    const qsizetype o = firstLine;

    if (!before.hasTable()) {
        // The stretch is walked once beside the lines that replace it, and
        // only as far as the first line that differs.
        diff.m_whole = true;
        const qsizetype n = to - from;
        const qsizetype m = inserted.size();
        const bool tabs = before.expandsTabs() || inserted.expandsTabs();
        qsizetype k = 0;
        const bool same = n == m && before.walk(from, to, [&](QByteArrayView line) {
            const QByteArrayView other = inserted.line(k++);
            return tabs ? sameWithTabsExpanded(line, other) : line == other;
        });
        diff.addRun(Run::Same, 0, 0, o + from);
        if (same) {
            diff.addRun(Run::Same, o + from, o + from, n);
        } else {
            diff.addRun(Run::Removed, o + from, o + from, n);
            diff.addRun(Run::Added, o + from + n, o + from, m);
        }
        diff.addRun(Run::Same, o + from + n, o + from + m, before.size() - to + linesBelow);
        return diff;
    }

    const qsizetype afterSize = before.size() - (to - from) + inserted.size();
    const qsizetype shorter = std::min(before.size(), afterSize);
    qsizetype head = 0;
    while (head < shorter && diff.sameLine(head, head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && diff.sameLine(before.size() - 1 - tail, afterSize - 1 - tail))
        ++tail;
    const qsizetype n = before.size() - head - tail;
    const qsizetype m = afterSize - head - tail;

    diff.addRun(Run::Same, 0, 0, o + head);
    const auto same = [&](int x, int y) { return diff.sameLine(head + x, head + y); };
    const std::optional<std::vector<Step>> steps = n + m > 0 && n <= INT_MAX / 2 && m <= INT_MAX / 2
                                                       ? shortestEdit(int(n), int(m), kMaxEdits, same)
                                                       : std::nullopt;
    if (steps) {
        qsizetype i = o + head;
        qsizetype j = o + head;
        for (const Step step : *steps) {
            if (step == Step::Same)
                diff.addRun(Run::Same, i++, j++, 1);
            else if (step == Step::Removed)
                diff.addRun(Run::Removed, i++, j, 1);
            else
                diff.addRun(Run::Added, i, j++, 1);
        }
    } else {
        diff.addRun(Run::Removed, o + head, o + head, n);
        diff.addRun(Run::Added, o + head + n, o + head, m);
    }
    diff.addRun(Run::Same, o + head + n, o + head + m, tail + linesBelow);
    return diff;
}

std::pair<const PageLines *, qsizetype> LineDiff::afterLine(qsizetype j) const
{
    if (j < m_from)
        return {&m_before, j};
    if (j < m_from + m_inserted.size())
        return {&m_inserted, j - m_from};
    return {&m_before, j - m_from - m_inserted.size() + m_to};
}

bool LineDiff::sameLine(qsizetype i, qsizetype j) const
{
    const auto [lines, k] = afterLine(j);
    return m_before.sameLine(i, *lines, k);
}

void LineDiff::writeAfter(qsizetype from, qsizetype to, QChar prefix, const TextSink &sink) const
{
    const qsizetype insertedEnd = m_from + m_inserted.size();
    if (from < m_from)
        m_before.writeTexts(from, std::min(to, m_from), prefix, sink);
    if (from < insertedEnd && to > m_from)
        m_inserted.writeTexts(std::max(from, m_from) - m_from, std::min(to, insertedEnd) - m_from, prefix, sink);
    if (to > insertedEnd)
        m_before.writeTexts(std::max(from, insertedEnd) - insertedEnd + m_to, to - insertedEnd + m_to, prefix, sink);
}

// Appends a run, joining it to the last one where it continues it, and keeps
// every changed stretch in the order removed, then added.
void LineDiff::addRun(Run::Kind kind, qsizetype before, qsizetype after, qsizetype count)
{
    if (count == 0)
        return;
    if (kind == Run::Removed)
        m_removed += count;
    else if (kind == Run::Added)
        m_added += count;
    if (!m_runs.isEmpty()) {
        Run &last = m_runs.last();
        if (last.kind == kind) {
            last.count += count;
            return;
        }
        // An addition followed by a removal at the same place: the removal
        // goes first (or joins the removal before the addition).
        if (kind == Run::Removed && last.kind == Run::Added) {
            const Run added = last;
            m_runs.removeLast();
            if (!m_runs.isEmpty() && m_runs.last().kind == Run::Removed)
                m_runs.last().count += count;
            else
                m_runs.append({Run::Removed, before, added.after, count});
            m_runs.append({Run::Added, before + count, added.after, added.count});
            return;
        }
    }
    m_runs.append({kind, before, after, count});
}

QString LineDiff::summary() const
{
    return QStringLiteral("%1 %2 added, %3 removed")
        .arg(m_added)
        .arg(m_added == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(m_removed);
}

QString LineDiff::unified(const QString &beforeName, const QString &afterName) const
{
    QString out;
    writeUnified(beforeName, afterName, [&out](QStringView text) { out += text; });
    return out;
}

void LineDiff::writeUnified(const QString &beforeName, const QString &afterName, const TextSink &sink) const
{
    if (isEmpty())
        return;

    // The changed stretches: lines [b0, b0 + bl) of the first replaced by
    // lines [a0, a0 + al) of the second.
    struct Change
    {
        qsizetype b0, bl, a0, al;
    };
    QList<Change> changes;
    for (const Run &run : m_runs) {
        if (run.kind == Run::Removed) {
            changes.append({run.before, run.count, run.after, 0});
        } else if (run.kind == Run::Added) {
            if (!changes.isEmpty() && changes.last().b0 + changes.last().bl == run.before &&
                changes.last().a0 == run.after && changes.last().al == 0)
                changes.last().al = run.count;
            else
                changes.append({run.before, 0, run.after, run.count});
        }
    }

    if (m_whole) {
        const qsizetype afterSize = m_before.size() - (m_to - m_from) + m_inserted.size();
        sink(QStringLiteral("The stretch from line %1 on is compared as a whole, not line by line (%2 lines before, "
                            "%3 after): a comparison line by line would keep a table of %4 lines, more than %5.\n")
                 .arg(m_offset + m_from + 1)
                 .arg(m_to - m_from)
                 .arg(m_inserted.size())
                 .arg(m_before.size() + afterSize)
                 .arg(kMaxTableLines));
    }
    sink(QStringLiteral("--- ") + beforeName + QStringLiteral("\n+++ ") + afterName + QLatin1Char('\n'));
    const auto writeBefore = [&](qsizetype from, qsizetype to, QChar prefix) {
        if (from < to)
            m_before.writeTexts(from - m_offset, to - m_offset, prefix, sink);
    };
    for (qsizetype first = 0; first < changes.size();) {
        // Changes closer than twice the context share one hunk.
        qsizetype last = first;
        while (last + 1 < changes.size() &&
               changes.at(last + 1).b0 - (changes.at(last).b0 + changes.at(last).bl) <= 2 * kContext)
            ++last;
        const Change &from = changes.at(first);
        const Change &to = changes.at(last);
        const qsizetype bStart = std::max<qsizetype>(0, from.b0 - kContext);
        const qsizetype aStart = from.a0 - (from.b0 - bStart);
        const qsizetype bEnd = std::min(m_offset + m_before.size(), to.b0 + to.bl + kContext);
        const qsizetype aEnd = to.a0 + to.al + (bEnd - (to.b0 + to.bl));
        sink(QStringLiteral("@@ -") + hunkRange(bStart, bEnd - bStart) + QStringLiteral(" +") +
             hunkRange(aStart, aEnd - aStart) + QStringLiteral(" @@\n"));
        qsizetype b = bStart;
        for (qsizetype c = first; c <= last; ++c) {
            const Change &change = changes.at(c);
            writeBefore(b, change.b0, QLatin1Char(' '));
            writeBefore(change.b0, change.b0 + change.bl, QLatin1Char('-'));
            if (change.al > 0)
                writeAfter(change.a0 - m_offset, change.a0 + change.al - m_offset, QLatin1Char('+'), sink);
            b = change.b0 + change.bl;
        }
        writeBefore(b, bEnd, QLatin1Char(' '));
        first = last + 1;
    }
}

} // namespace wf
