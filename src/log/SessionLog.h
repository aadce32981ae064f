#pragma once

#include <QAbstractListModel>
#include <QStringList>

#include <optional>

namespace wf {

// A session status list: the ordered lines that report every step of a
// session (lTrace on the Main tab, lFTPTrace on the Upload Files tab). Lines
// are only ever added at the end or have their text replaced in place; they
// are never removed or reordered. Only the person reading a list may empty
// it (clear(), asked first by the window); no command ever does.
//
// Each line is held as its string and nothing more, and a run of numbered
// lines ("Line : n deleted." for every line a merge removes) as one entry
// whose lines are made when asked for, so a log of a million lines stays
// cheap to keep and to show. As a list model it gives each line's text as
// its display value, one row per line.
//
// Not thread-safe: it lives on the thread that runs the commands.
class SessionLog : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SessionLog(QObject *parent = nullptr);

    // Appends `text` as the new last line. A view scrolls to its end on
    // lineAdded().
    void AddStatusLine(const QString &text);

    // Appends several lines at once, in order: the same lines as calling
    // AddStatusLine() for each, announced to views as one insertion.
    void addStatusLines(const QStringList &texts);

    // Appends `count` numbered lines at once: before + n + after for every
    // n from `first` on, counting up. The same lines as addStatusLines()
    // with them all, held as one entry.
    void addNumberedLines(const QString &before, qint64 first, qint64 count, const QString &after);

    // Replaces the text of the last line in place; views keep their scroll
    // position and selection. On an empty log the text is added as the first
    // line instead, so that no report is lost.
    void ReplaceLastStatusLine(const QString &text);

    // Replaces the text of the line at `row` in place, as
    // ReplaceLastStatusLine() does for the last one; `row` must be less
    // than count(). A transfer's count line uses it, so that a reply added
    // after the count line is never the line that gets replaced.
    void replaceStatusLine(int row, const QString &text);

    // Empties the list (a model reset). The window's Clear, after asking;
    // a writer that keeps a row (a transfer's count line) learns it from
    // modelReset().
    void clear();

    // The first line at or after `from` (forward) or at or before `from`
    // (backward) that holds `text`, without regard to letter case, going on
    // from the other end when the list's end is reached; -1 when no line
    // holds it or `text` is empty. `from` is brought into the list.
    int findLine(const QString &text, int from, bool forward) const;

    int count() const { return static_cast<int>(m_count); }
    // The line at `row`, counted from 0; `row` must be less than count().
    QString line(int row) const;
    // Every line, made one by one: for a test or a short log; a long one is
    // better read a line at a time.
    QStringList lines() const;

    // When `row` is one of a run of numbered lines: the text before and
    // after the number, the number of `row`, and how many lines from `row`
    // on the run still holds (counting `row`). A writer of many lines makes
    // them from this without a string for each.
    struct NumberedLines
    {
        QString before;
        QString after;
        qint64 number;
        qsizetype remaining;
    };
    std::optional<NumberedLines> numberedAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // One or more lines were added at the end (not emitted on a
    // replacement): a view showing the log scrolls so that the newest line
    // is its bottom row.
    void lineAdded();

private:
    // A run of numbered lines: the rows [row, row + count) of the log, held
    // in m_lines as the one entry `entry`.
    struct NumberedRun
    {
        qsizetype row;
        qsizetype entry;
        qint64 first;
        qsizetype count;
        QString before;
        QString after;
    };
    // The last run that starts at or above `row`, or nothing.
    const NumberedRun *lastRunFrom(qsizetype row) const;
    // The run that holds `row`, or nothing.
    const NumberedRun *runAt(qsizetype row) const;
    // The entry of m_lines that holds `row`, which is in no run.
    qsizetype entryOf(qsizetype row) const;

    QStringList m_lines;
    QList<NumberedRun> m_runs;
    qsizetype m_count = 0;
};

} // namespace wf
