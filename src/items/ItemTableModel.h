#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

namespace wf {

class DataTable;

// The item table tFiles as a read-only table model for the item grid: one
// model row per stored item, in the table's order, and one model column per
// column of the grid (BandLayout::columns()). Texts and the order number come
// as DisplayRole, "Full" as CheckStateRole. It shows the stored rows, never a
// pending row buffer, and follows every change of the table through the
// table's about-to / done signals. `table` must outlive the model.
//
// It also carries the marks of the last look at the items' files on the
// server (setFileMarks()): FileMarkRole gives a row's FileMark, and
// Qt::ToolTipRole the words that say why. The marks are no part of the
// items and are never stored.
class ItemTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What the server holds of an item's file, as the grid marks it.
    enum class FileMark { None, Present, Missing, Differs, Unknown };
    struct FileMarkOf
    {
        FileMark mark = FileMark::None;
        QString hint; // the file's name and why
    };
    static constexpr int FileMarkRole = Qt::UserRole + 1;

    explicit ItemTableModel(DataTable &table, QObject *parent = nullptr);

    // Marks the rows whose FileName is a key of `marks`; every other row has
    // none. Replaces the marks set before.
    void setFileMarks(QHash<QString, FileMarkOf> marks);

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
    int m_fileNameField = -1;
    QHash<QString, FileMarkOf> m_fileMarks;
    int m_fullColumn = -1;
    bool m_changing = false;
};

} // namespace wf
