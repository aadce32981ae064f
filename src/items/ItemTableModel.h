#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace wf {

class DataTable;

// The item table tFiles as a read-only table model for the item grid: one
// model row per stored item, in the table's order, and one model column per
// column of the grid (BandLayout::columns()). Texts and the order number come
// as DisplayRole, "Full" as CheckStateRole. It shows the stored rows, never a
// pending row buffer, and follows every change of the table through the
// table's about-to / done signals. `table` must outlive the model.
class ItemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ItemTableModel(DataTable &table, QObject *parent = nullptr);

    DataTable &table() const { return m_table; }
    // True between a change's "about to" and its "done": rows and indexes
    // are then in motion, and a view must not act on its current index.
    bool isChanging() const { return m_changing; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    DataTable &m_table;
    QList<int> m_fields; // the table's field index of each column
    int m_fullColumn = -1;
    bool m_changing = false;
};

} // namespace wf
