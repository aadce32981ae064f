#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace wf {

// A session status list: the ordered lines that report every step of a
// session (lTrace on the Main tab, lFTPTrace on the Upload Files tab). Lines
// are only ever added at the end or have their text replaced in place; they
// are never removed, reordered or cleared while the program runs.
//
// Each line is held as its string and nothing more, so a log of a million
// lines stays cheap to keep and to show. As a list model it gives each line's
// text as its display value, one row per line.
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
    void AddStatusLines(const QStringList &texts);

    // Replaces the text of the last line in place; views keep their scroll
    // position and selection. On an empty log the text is added as the first
    // line instead, so that no report is lost.
    void ReplaceLastStatusLine(const QString &text);

    // Replaces the text of the line at `row` in place, as
    // ReplaceLastStatusLine() does for the last one; `row` must be less
    // than count(). A transfer's count line uses it, so that a reply added
    // after the count line is never the line that gets replaced.
    void replaceStatusLine(int row, const QString &text);

    int count() const { return static_cast<int>(m_lines.size()); }
    // The line at `row`, counted from 0; `row` must be less than count().
    QString line(int row) const { return m_lines.at(row); }
    const QStringList &lines() const { return m_lines; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // One or more lines were added at the end (not emitted on a
    // replacement): a view showing the log scrolls so that the newest line
    // is its bottom row.
    void lineAdded();

private:
    QStringList m_lines;
};

} // namespace wf
