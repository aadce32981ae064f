#include "upload/LocalFileList.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

#include <algorithm>

namespace wf {

LocalFileList::LocalFileList(QWidget *parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    // Widths that leave the name the most room; the user may change them.
    header()->setStretchLastSection(false);
    header()->resizeSection(0, 140);
    header()->resizeSection(1, 65);
    header()->resizeSection(2, 85);
    header()->resizeSection(3, 115);
    // The model's top level is the file system's roots. It is only ever
    // shown when there is no folder, and then it must not show: a root would
    // be taken for a file.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            hideTopLevel(!rootIndex().isValid());
    });
    hideTopLevel(true);
}

void LocalFileList::setFolder(const QString &folder)
{
    m_folder = folder;
    clearSelection();
    const QModelIndex root =
        !folder.isEmpty() && QFileInfo(folder).isDir() ? m_model->setRootPath(folder) : QModelIndex();
    setRootIndex(root);
    hideTopLevel(!root.isValid());
}

void LocalFileList::hideTopLevel(bool hide)
{
    for (int row = 0; row < m_model->rowCount(); ++row)
        setRowHidden(row, QModelIndex(), hide);
}

QStringList LocalFileList::selectedNames() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    // Only files of the folder count, never a hidden root of the file system.
    rows.removeIf([this](const QModelIndex &row) { return !rootIndex().isValid() || row.parent() != rootIndex(); });
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList names;
    names.reserve(rows.size());
    for (const QModelIndex &row : rows)
        names << m_model->fileName(row);
    return names;
}

} // namespace wf
