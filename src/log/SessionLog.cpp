/*
 * Keeps the log as a list of entries in m_lines: a plain line is one entry, and a whole run of
 * numbered lines is one empty placeholder entry described by a NumberedRun in m_runs, sorted by
 * starting row. A row is looked up by binary-searching m_runs for the last run starting at or
 * before it. The row then either gets its numbered text made from that run or is mapped to its
 * entry by its distance past the run's end. Every change goes through the model's begin/end
 * insert, dataChanged or reset calls so views stay in step, and lineAdded follows each append once
 * the new rows exist.
 */
#include "log/SessionLog.h"

#include "base/ControlText.h"

#include <algorithm>

namespace wf {

SessionLog::SessionLog(QObject *parent) : QAbstractListModel(parent)
{}

void SessionLog::AddStatusLine(const QString &text)
{
    const int row = count();
    // Views are told of the row before it exists and read it only after endInsertRows(), so the
    // pair must bracket the append.
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(text);
    ++m_count;
    endInsertRows();
    emit lineAdded();
}

void SessionLog::addStatusLines(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    m_lines.append(texts);
    m_count += texts.size();
    endInsertRows();
    emit lineAdded();
}

void SessionLog::addNumberedLines(const QString &before, qint64 first, qint64 count, const QString &after)
{
    if (count <= 0)
        return;
    const int row = this->count();
    beginInsertRows(QModelIndex(), row, row + static_cast<int>(count) - 1);
    // The run starts at the current last row and points at the placeholder entry appended next,
    // whose empty text is never shown.
    m_runs.append({m_count, m_lines.size(), first, count, before, after});
    m_lines.append(QString());
    m_count += count;
    endInsertRows();
    emit lineAdded();
}

const SessionLog::NumberedRun *SessionLog::lastRunFrom(qsizetype row) const
{
    // upper_bound finds the first run whose start row is greater than `row`; the run before it is
    // the last one starting at or before `row`. This holds because run rows strictly increase.
    const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), row,
                                        [](qsizetype r, const NumberedRun &run) { return r < run.row; });
    return after == m_runs.cbegin() ? nullptr : &*(after - 1);
}

const SessionLog::NumberedRun *SessionLog::runAt(qsizetype row) const
{
    const NumberedRun *run = lastRunFrom(row);
    return run && row < run->row + run->count ? run : nullptr;
}

qsizetype SessionLog::entryOf(qsizetype row) const
{
    const NumberedRun *run = lastRunFrom(row);
    // Rows after a run lie past its entry by their distance from the run's end: a run at row 2,
    // entry 2, count 5 covers rows 2 to 6, so row 7 maps to entry 3. With no run before it, a row
    // is its own entry.
    return run ? run->entry + 1 + (row - run->row - run->count) : row;
}

QString SessionLog::line(int row) const
{
    // Without runs every row is its own entry, so the search is skipped.
    if (m_runs.isEmpty())
        return m_lines.at(row);
    if (const NumberedRun *run = runAt(row))
        return run->before + QString::number(run->first + (row - run->row)) + run->after;
    return m_lines.at(entryOf(row));
}

std::optional<SessionLog::NumberedLines> SessionLog::numberedAt(int row) const
{
    const NumberedRun *run = m_runs.isEmpty() ? nullptr : runAt(row);
    if (!run)
        return std::nullopt;
    const qsizetype at = row - run->row;
    // remaining counts `row` itself: row 3 of a run at row 2 with count 5 leaves 4.
    return NumberedLines{run->before, run->after, run->first + at, run->count - at};
}

QStringList SessionLog::lines() const
{
    if (m_runs.isEmpty())
        return m_lines;
    QStringList all;
    all.reserve(m_count);
    for (int row = 0; row < m_count; ++row)
        all.append(line(row));
    return all;
}

void SessionLog::ReplaceLastStatusLine(const QString &text)
{
    if (m_count == 0) {
        AddStatusLine(text);
        return;
    }
    replaceStatusLine(count() - 1, text);
}

void SessionLog::replaceStatusLine(int row, const QString &text)
{
    if (const NumberedRun *found = runAt(row)) {
        // The run gives up the row: the lines above it stay in the run, the
        // row becomes a line of its own, and the lines below it a new run. A
        // run left with no line stays, empty, so that entries keep their
        // places.
        const qsizetype index = found - m_runs.constData();
        NumberedRun &run = m_runs[index];
        const qsizetype at = row - run.row;
        // Example: a run at row 2, entry 2, first 10, count 5. Replacing row 4 gives at = 2, so
        // the run keeps rows 2 and 3, the text goes to entry 3, and rest covers rows 5 and 6
        // (numbers 13 and 14) at entry 4. rest is built before run.count changes, since it reads
        // the old count.
        const NumberedRun rest{row + 1, run.entry + 2, run.first + at + 1, run.count - at - 1, run.before, run.after};
        run.count = at;
        m_lines.insert(run.entry + 1, text);
        if (rest.count > 0) {
            m_lines.insert(rest.entry, QString());
            m_runs.insert(index + 1, rest);
        }
        // Every later run's placeholder has moved down by the entries just inserted; rest already
        // has its entry, so the loop starts after it.
        const qsizetype added = rest.count > 0 ? 2 : 1;
        for (qsizetype i = index + (rest.count > 0 ? 2 : 1); i < m_runs.size(); ++i)
            m_runs[i].entry += added;
    } else {
        m_lines[entryOf(row)] = text;
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void SessionLog::clear()
{
    beginResetModel();
    m_lines.clear();
    m_runs.clear();
    m_count = 0;
    endResetModel();
}

int SessionLog::findLine(const QString &text, int from, bool forward) const
{
    const int total = count();
    if (text.isEmpty() || total == 0)
        return -1;
    // Each row is looked at once at most, wrapping round through the modulo, so the search stops
    // after total steps.
    int row = std::clamp(from, 0, total - 1);
    for (int looked = 0; looked < total; ++looked) {
        if (line(row).contains(text, Qt::CaseInsensitive))
            return row;
        row = forward ? (row + 1) % total : (row + total - 1) % total;
    }
    return -1;
}

int SessionLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SessionLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    // A server's reply may hold control characters: shown, never acting.
    return visibleControls(line(index.row()));
}

} // namespace wf
