/*
 * Presents the DataTable as a read-only Qt table model. The constructor maps each grid column to a
 * table field once. It then relays every structural table signal into the matching begin/end model
 * call, so that attached views stay consistent. Cells are read straight from the table by row and
 * cached field index. The file marks live in a separate hash keyed by FileName text and answer two
 * roles in any column. m_changing is true only between a paired about-to signal and its done
 * signal, so each about-to must be followed by its done.
 */
#include "items/ItemTableModel.h"

#include "items/BandLayout.h"
#include "model/DataTable.h"
#include "model/Fields.h"

namespace wf {

ItemTableModel::ItemTableModel(DataTable &table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    // Cached so that data() can reach a row's FileName for the mark roles without looking the
    // field up by name each time.
    m_fileNameField = m_table.field(item::FileName);
    const QList<GridColumn> &columns = BandLayout::columns();
    for (int c = 0; c < columns.size(); ++c) {
        m_fields << m_table.field(columns.at(c).field);
        // The column whose field is of the YesNo kind is the one shown as a check box. With
        // several such columns the last one wins; with none, m_fullColumn stays -1 and no column
        // is treated that way.
        if (m_table.fields().at(m_fields.last()).kind == FieldKind::YesNo)
            m_fullColumn = c;
    }

    connect(&m_table, &DataTable::aboutToReset, this, [this] {
        m_changing = true;
        beginResetModel();
    });
    connect(&m_table, &DataTable::resetDone, this, [this] {
        endResetModel();
        m_changing = false;
    });
    connect(&m_table, &DataTable::aboutToInsertRow, this, [this](int row) {
        m_changing = true;
        beginInsertRows(QModelIndex(), row, row);
    });
    connect(&m_table, &DataTable::rowInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(&m_table, &DataTable::aboutToRemoveRow, this, [this](int row) {
        m_changing = true;
        beginRemoveRows(QModelIndex(), row, row);
    });
    connect(&m_table, &DataTable::rowRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(&m_table, &DataTable::aboutToMoveRow, this, [this](int from, int to) {
        // The table gives the row's index afterwards; Qt wants the row before
        // which it goes, counted before the move.
        m_changing = true;
        // Example: moving row 2 to index 5 gives Qt the destination 6, while moving row 5 to index
        // 2 gives 2. Passing 5 unchanged would make Qt place the row at 4.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    });
    connect(&m_table, &DataTable::rowMoved, this, [this] {
        endMoveRows();
        m_changing = false;
    });
    // A change within a row moves no rows, so it needs no begin/end pair and leaves m_changing
    // alone. Every column of that row is reported, with no roles named.
    connect(&m_table, &DataTable::rowChanged, this,
            [this](int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

int ItemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.rowCount();
}

int ItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant ItemTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    if (role == FileMarkRole || role == Qt::ToolTipRole) {
        // The mark belongs to the row's file, not to a cell, so every column of a row gives the
        // same mark and tooltip. A row whose FileName is no key gets nothing.
        const auto found = m_fileMarks.constFind(m_table.rowText(index.row(), m_fileNameField).toString());
        if (found == m_fileMarks.cend())
            return QVariant();
        return role == FileMarkRole ? QVariant(static_cast<int>(found->mark)) : QVariant(found->hint);
    }
    const QVariant value = m_table.rowValue(index.row(), m_fields.at(index.column()));
    // The Full column answers only CheckStateRole, so it shows a box and no text. flags() leaves
    // out ItemIsUserCheckable, so the box cannot be toggled.
    if (index.column() == m_fullColumn)
        return role == Qt::CheckStateRole ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    return value;
}

void ItemTableModel::setFileMarks(QHash<QString, FileMarkOf> marks)
{
    m_fileMarks = std::move(marks);
    // On an empty table, index(rowCount() - 1, ...) would be invalid, so nothing is emitted.
    // Naming only the two mark roles lets views skip refreshing the other roles.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {FileMarkRole, Qt::ToolTipRole});
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QVariant();
    return BandLayout::columns().at(section).header;
}

Qt::ItemFlags ItemTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // There is no ItemIsEditable, so the grid never writes through the model.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace wf
