#pragma once

#include <QListView>

namespace wf {

class ItemGridHeader;
class ItemRecordDelegate;
class ItemTableModel;

// The item grid (grdFiles): a read-only banded view of tFiles. Each item is
// one record of three text rows in the bands Order, Titles, Notes and Details
// (see BandLayout), under column headers laid out the same way. Records have
// one height, so the view lays out and scrolls a hundred thousand items
// without a widget or any work per item.
//
// The grid's current record is the table's current row, both ways: the
// front end calls showRecord() when the table's current row changes, and the
// grid reports recordFocused() when the user makes another record current.
// Nothing can be edited, dragged, sorted or regrouped in the grid. Files
// dropped on it from a file manager are reported with filesDropped(), to be
// added as items.
//
// The keys of a list stand for the tool bar's commands: Enter (and Return)
// asks to edit the current item, Delete to delete it, Insert for a new one.
class ItemGrid : public QListView
{
    Q_OBJECT

public:
    // `model` must outlive the grid.
    explicit ItemGrid(ItemTableModel &model, QWidget *parent = nullptr);

    ItemTableModel &itemModel() const { return m_model; }
    ItemGridHeader *header() const { return m_header; }
    ItemRecordDelegate *recordDelegate() const { return m_delegate; }

    // Makes record `row` current (no record for -1) and scrolls it into view,
    // without reporting recordFocused().
    void showRecord(int row);

signals:
    // The user made record `row` current.
    void recordFocused(int row);
    // A double-click anywhere in the records' area, on a record or not.
    void viewDoubleClicked();
    // Enter, Delete and Insert, pressed without Ctrl, Shift or Alt.
    void editKeyPressed();
    void deleteKeyPressed();
    void insertKeyPressed();
    // Local files were dropped on the grid: their full paths, in the order
    // the drop gave them.
    void filesDropped(const QStringList &paths);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyFont();

    ItemTableModel &m_model;
    ItemRecordDelegate *m_delegate;
    ItemGridHeader *m_header;
    bool m_showingRecord = false;
};

} // namespace wf
