#include "items/ui/ItemGrid.h"

#include "items/BandLayout.h"
#include "items/ItemTableModel.h"
#include "items/ui/ItemGridHeader.h"
#include "items/ui/ItemRecordDelegate.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace wf {

ItemGrid::ItemGrid(ItemTableModel &model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new ItemRecordDelegate(this)),
      m_header(new ItemGridHeader(model, this))
{
    setObjectName(QStringLiteral("grdFiles"));
    setModel(&m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Fixed);
    setLayoutMode(QListView::SinglePass);
    setWrapping(false);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QPalette yellow = palette();
    yellow.setColor(QPalette::Base, ItemRecordDelegate::kRecordColor);
    setPalette(yellow);

    applyFont();
}

void ItemGrid::applyFont()
{
    const int textHeight = fontMetrics().height();
    m_delegate->setBandLayout(BandLayout(textHeight + 4));
    const BandLayout headerLayout(textHeight + 6);
    m_header->setBandLayout(headerLayout);
    setViewportMargins(0, headerLayout.recordHeight(), 0, 0);
    scheduleDelayedItemsLayout();
}

void ItemGrid::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyFont();
}

void ItemGrid::updateGeometries()
{
    QListView::updateGeometries();
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - m_header->bandLayout().recordHeight(), area.width(),
                          m_header->bandLayout().recordHeight());
    m_header->setOffset(horizontalOffset());
}

void ItemGrid::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    m_header->setOffset(horizontalOffset());
}

void ItemGrid::showRecord(int row)
{
    m_showingRecord = true;
    const QModelIndex record = m_model.index(row, 0);
    if (record.isValid()) {
        selectionModel()->setCurrentIndex(record, QItemSelectionModel::ClearAndSelect);
        scrollTo(record);
    } else {
        selectionModel()->clear();
    }
    m_showingRecord = false;
}

void ItemGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // While the table moves its rows, Qt moves the current index on its own;
    // the table says afterwards which row is current.
    if (m_showingRecord || m_model.isChanging() || !current.isValid())
        return;
    emit recordFocused(current.row());
}

void ItemGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit viewDoubleClicked();
}

void ItemGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit editKeyPressed();
            return;
        case Qt::Key_Delete:
            emit deleteKeyPressed();
            return;
        case Qt::Key_Insert:
            emit insertKeyPressed();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace wf
