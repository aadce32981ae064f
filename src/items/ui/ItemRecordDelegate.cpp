#include "items/ui/ItemRecordDelegate.h"

#include <QApplication>
#include <QPainter>

namespace wf {

namespace {

constexpr int kTextMargin = 2;

} // namespace

ItemRecordDelegate::ItemRecordDelegate(QObject *parent) : QStyledItemDelegate(parent)
{}

QSize ItemRecordDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(m_layout.width(), m_layout.recordHeight());
}

void ItemRecordDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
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
        const QRect cell = m_layout.cellRect(c).translated(record.topLeft());
        painter->setPen(kGridLineColor);
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());

        const QModelIndex value = index.siblingAtColumn(c);
        const QVariant check = value.data(Qt::CheckStateRole);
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
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines);
        } else {
            // A text that does not fit ends in an ellipsis; a number cut
            // off at its left edge would read as another number.
            const Qt::Alignment align = shown.typeId() == QMetaType::Int ? Qt::AlignRight : Qt::AlignLeft;
            const QString elided = option.fontMetrics.elidedText(shown.toString(), Qt::ElideRight, area.width());
            painter->drawText(area, align | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        }
        painter->setClipping(false);
    }
    painter->restore();
}

void ItemRecordDelegate::paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QRect &cell,
                                       bool checked) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect = QRect(QPoint(0, 0), indicator.size());
    box.rect.moveCenter(cell.center());
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

} // namespace wf
