#include "log/SessionLog.h"

#include "model/ControlText.h"

namespace wf {

SessionLog::SessionLog(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SessionLog::AddStatusLine(const QString &text)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_lines.append(text);
    endInsertRows();
    emit lineAdded();
}

void SessionLog::AddStatusLines(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    m_lines.append(texts);
    endInsertRows();
    emit lineAdded();
}

void SessionLog::ReplaceLastStatusLine(const QString &text)
{
    if (m_lines.isEmpty()) {
        AddStatusLine(text);
        return;
    }
    replaceStatusLine(count() - 1, text);
}

void SessionLog::replaceStatusLine(int row, const QString &text)
{
    m_lines[row] = text;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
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
    return visibleControls(m_lines.at(index.row()));
}

} // namespace wf
