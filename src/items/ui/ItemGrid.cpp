/*
 * Shows the item table as a QListView. Each model row is one fixed-size banded record painted by
 * ItemRecordDelegate, and an ItemGridHeader sits in the viewport's top margin. applyFont derives
 * the record and header layouts from the font and reserves the header's height. updateGeometries
 * and scrollContentsBy keep the header above the records and in step with horizontal scrolling.
 * showRecord and currentChanged share m_showingRecord, so a current row set from outside is not
 * reported back. Keys, double clicks and drops of local files become signals.
 */
#include "items/ui/ItemGrid.h"

#include "items/BandLayout.h"
#include "items/ItemTableModel.h"
#include "items/ui/ItemGridHeader.h"
#include "items/ui/ItemRecordDelegate.h"

#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

namespace wf {

ItemGrid::ItemGrid(ItemTableModel &model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new ItemRecordDelegate(this)),
      m_header(new ItemGridHeader(model, this))
{
    setObjectName(QStringLiteral("grdFiles"));
    setModel(&m_model);
    setItemDelegate(m_delegate);
    // Lets the view take every record's size from one size hint instead of asking row by row. This
    // holds because the delegate's sizeHint ignores the index.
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
    // Files only, from outside: the grid's own records cannot be dragged.
    setAcceptDrops(true);
    // In a scroll area, drag and drop events arrive at the viewport, so it must accept drops as
    // well as the view.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QPalette yellow = palette();
    yellow.setColor(QPalette::Base, ItemRecordDelegate::kRecordColor);
    setPalette(yellow);

    applyFont();
}

void ItemGrid::applyFont()
{
    const int textHeight = fontMetrics().height();
    // Records are laid out from the text height plus 4 and the header from the text height plus 6.
    // A font 14 pixels high gives 18 and 20.
    m_delegate->setBandLayout(BandLayout(textHeight + 4));
    const BandLayout headerLayout(textHeight + 6);
    m_header->setBandLayout(headerLayout);
    // Reserves a top margin exactly as tall as the header's record height. updateGeometries places
    // the header in that margin.
    setViewportMargins(0, headerLayout.recordHeight(), 0, 0);
    // A new layout changes the records' size hint, so the view must lay the items out again.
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
    // Puts the header directly above the viewport, its top at the viewport's top minus its own
    // height, as wide as the viewport.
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
    // setCurrentIndex calls currentChanged before returning. The flag keeps that call from
    // emitting recordFocused.
    m_showingRecord = true;
    const QModelIndex record = m_model.index(row, 0);
    if (record.isValid()) {
        selectionModel()->setCurrentIndex(record, QItemSelectionModel::ClearAndSelect);
        scrollTo(record);
    } else {
        // A row of -1, or any row the model does not have, gives an invalid index. The grid then
        // has no current record.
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
    // The keypad flag is masked out, so the keypad's Enter counts too. With Ctrl, Shift or Alt
    // held, the key goes to QListView.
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
    // Every other key keeps the list's usual navigation.
    QListView::keyPressEvent(event);
}

} // namespace wf

namespace wf {

namespace {

// The local files a drag carries; none when it carries anything else too
// (a web address, text), which the grid then refuses as a whole.
QStringList droppedFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        // A single URL that is not a local file rejects the whole drag.
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

void ItemGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // Unless the enter event is accepted, Qt sends no move or drop events for this drag.
    if (droppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void ItemGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedFiles(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void ItemGrid::dropEvent(QDropEvent *event)
{
    // Filters the URLs again on drop, because a drop event carries its own mime data.
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(paths);
}

} // namespace wf
