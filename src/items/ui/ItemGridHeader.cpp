/*
 * Paints the grid's column headers in the same BandLayout cells the records use. The painter is
 * shifted left by m_offset, so the headers follow the records' horizontal scroll. setBandLayout
 * and setOffset only store their value and schedule a repaint. Each paint reads the column count
 * and header texts from the model.
 */
#include "items/ui/ItemGridHeader.h"

#include <QAbstractItemModel>
#include <QPainter>

namespace wf {

ItemGridHeader::ItemGridHeader(const QAbstractItemModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAutoFillBackground(true);
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, kHeaderColor);
    setPalette(yellow);
}

void ItemGridHeader::setBandLayout(const BandLayout &layout)
{
    m_layout = layout;
    update();
}

void ItemGridHeader::setOffset(int offset)
{
    // The grid calls this after every scroll, vertical ones too. The check skips repaints that
    // would not move anything.
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void ItemGridHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Shifting the painter moves every cell at once, so cellRect keeps working in layout
    // coordinates.
    painter.translate(-m_offset, 0);
    const QColor line = kHeaderColor.darker(160);
    for (int c = 0; c < m_model.columnCount(); ++c) {
        const QRect cell = m_layout.cellRect(c);
        painter.setPen(line);
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.setPen(Qt::black);
        const QString header = m_model.headerData(c, Qt::Horizontal).toString();
        // Cut at the cell's edge rather than elided: the narrow "Order"
        // column keeps as much of its word as fits.
        painter.save();
        // The clip stops one pixel short of the right and bottom edges, so long text cannot paint
        // over the cell lines drawn there.
        painter.setClipRect(cell.adjusted(0, 0, -1, -1));
        painter.drawText(cell.adjusted(2, 0, -1, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, header);
        painter.restore();
    }
}

} // namespace wf
