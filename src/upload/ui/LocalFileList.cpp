#include "upload/ui/LocalFileList.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

#include <algorithm>

namespace wf {

namespace {

// The columns of QFileSystemModel.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;
// The name column is never narrower than this many average characters.
constexpr int kNameMinimumChars = 12;

} // namespace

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
    // Size and date always show in full, and the name takes the room they
    // leave. The type, needed least, stands last, where a narrow list
    // reaches it by scrolling sideways.
    QHeaderView *columns = header();
    columns->setStretchLastSection(false);
    columns->moveSection(columns->visualIndex(kTypeColumn), columns->count() - 1);
    for (const int column : {kSizeColumn, kTypeColumn, kDateColumn})
        columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Queued: while the header sizes its columns to new contents it would
    // put the name column back to the width it had when it began.
    connect(
        columns, &QHeaderView::sectionResized, this,
        [this](int column) {
            if (column == kSizeColumn || column == kDateColumn)
                fitNameColumn();
        },
        Qt::QueuedConnection);
    // The model's top level is the file system's roots. It is only ever
    // shown when there is no folder, and then it must not show: a root would
    // be taken for a file.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
        if (!parent.isValid())
            hideTopLevel(!rootIndex().isValid());
    });
    hideTopLevel(true);
}

void LocalFileList::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitNameColumn();
}

void LocalFileList::fitNameColumn()
{
    const int rest = viewport()->width() - header()->sectionSize(kSizeColumn) - header()->sectionSize(kDateColumn);
    header()->resizeSection(kNameColumn, std::max(rest, fontMetrics().averageCharWidth() * kNameMinimumChars));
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
