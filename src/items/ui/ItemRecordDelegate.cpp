/*
 * Paints one model row as a banded record. The background is filled first, then each BandLayout
 * column gets its cell lines and value, offset to the record's top-left. After the cells,
 * paintFileMark adds the coloured dot. A column with a check state becomes a style check box.
 * Multi-row string columns wrap, and every other value is one elided line. sizeHint gives the
 * layout's size for every index, which the grid's uniform item sizes depend on.
 */
#include "items/ui/ItemRecordDelegate.h"

#include "items/ItemTableModel.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace wf {

namespace {

constexpr int kTextMargin = 2;
constexpr int kDetailsBand = 3;

// The colour of each mark of Check Files on Server, by ItemTableModel::FileMark.
QColor markColor(int mark)
{
    // The model's int is cast back to the enum. None, and any value outside it, gives an invalid
    // colour, and paintFileMark then draws no dot.
    switch (static_cast<ItemTableModel::FileMark>(mark)) {
    case ItemTableModel::FileMark::Present:
        return QColor(0x2E, 0x9E, 0x3E);
    case ItemTableModel::FileMark::Missing:
        return QColor(0xD0, 0x20, 0x20);
    case ItemTableModel::FileMark::Differs:
        return QColor(0xE8, 0x80, 0x00);
    case ItemTableModel::FileMark::Unknown:
        return QColor(0x90, 0x90, 0x90);
    case ItemTableModel::FileMark::None:
        break;
    }
    return QColor();
}

} // namespace

ItemRecordDelegate::ItemRecordDelegate(QObject *parent) : QStyledItemDelegate(parent)
{}

QSize ItemRecordDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same size for every index, whatever the option or row.
    return QSize(m_layout.width(), m_layout.recordHeight());
}

void ItemRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The grid allows one selected record, so the selected state marks the current record.
    const bool current = option.state & QStyle::State_Selected;
    const QColor background = current ? option.palette.color(QPalette::Highlight)
                                      : (index.row() % 2 == 0 ? kRecordColor : kAlternateRecordColor);
    const QColor text = current ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black);

    painter->save();
    const QRect record(option.rect.topLeft(), QSize(m_layout.width(), m_layout.recordHeight()));
    painter->fillRect(record, background);
    painter->setFont(option.font);
    const QList<GridColumn> &columns = BandLayout::columns();
    for (int c = 0; c < columns.size(); ++c) {
        // Cells come from the layout with the record's origin at 0,0, so they are moved to the
        // record's position.
        const QRect cell = m_layout.cellRect(c).translated(record.topLeft());
        painter->setPen(kGridLineColor);
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());

        const QModelIndex value = index.siblingAtColumn(c);
        const QVariant check = value.data(Qt::CheckStateRole);
        // The check state is tested first, so a column that has one shows only the box and never
        // its display text.
        if (check.isValid()) {
            paintCheckBox(painter, option, cell, check.value<Qt::CheckState>() == Qt::Checked);
            continue;
        }
        const QVariant shown = value.data(Qt::DisplayRole);
        const QRect area = cell.adjusted(kTextMargin, 0, -kTextMargin, -1);
        painter->setPen(text);
        painter->setClipRect(area);
        if (columns.at(c).rowSpan > 1 && shown.typeId() == QMetaType::QString) {
            // Notes: line by line, wrapped at the cell's width.
            QString lines = shown.toString();
            // The CR LF pairs become single LF characters, so each stored line break starts
            // exactly one new line when drawn.
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines);
        } else {
            // A text that does not fit ends in an ellipsis; a number cut
            // off at its left edge would read as another number.
            const Qt::Alignment align = shown.typeId() == QMetaType::Int ? Qt::AlignRight : Qt::AlignLeft;
            const QString elided = option.fontMetrics.elidedText(shown.toString(), Qt::ElideRight, area.width());
            painter->drawText(area, align | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        }
        // Clipping is turned off again before the next cell, whose lines lie outside this text
        // area.
        painter->setClipping(false);
    }
    paintFileMark(painter, record, index);
    painter->restore();
}

void ItemRecordDelegate::paintFileMark(QPainter *painter, const QRect &record, const QModelIndex &index) const
{
    const QColor color = markColor(index.data(ItemTableModel::FileMarkRole).toInt());
    if (!color.isValid())
        return;
    // A dot in the top right corner of the Details band, where the Size and
    // Checksum it stands for are; the grid's hint says why.
    QRect band;
    const QList<GridColumn> &columns = BandLayout::columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).band == kDetailsBand)
            band = band.united(m_layout.cellRect(c));
    }
    // The side is the row height less 6, but at least 6. A row height of 18 gives a 12-pixel dot,
    // 2 pixels in from the band's right edge and 3 down.
    const int side = std::max(6, m_layout.rowHeight() - 6);
    const QRect dot(band.right() - side - 2, band.top() + 3, side, side);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(color.darker(140));
    painter->setBrush(color);
    // The dot was placed in layout coordinates and is moved onto the record here.
    painter->drawEllipse(dot.translated(record.topLeft()));
}

void ItemRecordDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QRect &cell,
                                       bool checked) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    // Only the indicator's size is taken from the style, and the box is then centred in the cell.
    box.rect = QRect(QPoint(0, 0), indicator.size());
    box.rect.moveCenter(cell.center());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

} // namespace wf
