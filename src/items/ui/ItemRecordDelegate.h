#pragma once

#include "items/BandLayout.h"

#include <QColor>
#include <QStyledItemDelegate>

namespace wf {

// Paints one item of the item grid as its banded record: every column of
// the item's model row in its cell of the BandLayout, texts cut at the cell's
// edge (the notes wrapped over the record's three rows), "Full" as a check
// box. Records alternate between two yellows; the current record is drawn in
// the highlight colours. Painting a record reads only that record's values,
// so scrolling costs the same with ten items or a hundred thousand. The mark
// of the last look at the item's file on the server (FileMarkRole) is a dot
// in the Details band: green present, red missing, orange of another size
// or checksum, grey not comparable.
class ItemRecordDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static inline const QColor kRecordColor{0xFF, 0xFF, 0xB0};
    static inline const QColor kAlternateRecordColor{0xFF, 0xFF, 0x90};
    static inline const QColor kGridLineColor{0xD8, 0xD8, 0x80};

    explicit ItemRecordDelegate(QObject *parent = nullptr);

    // The layout the records are painted in; the grid sets it from its font.
    void setBandLayout(const BandLayout &layout) { m_layout = layout; }
    const BandLayout &bandLayout() const { return m_layout; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintFileMark(QPainter *painter, const QRect &record, const QModelIndex &index) const;
    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QRect &cell, bool checked) const;

    BandLayout m_layout{16};
};

} // namespace wf
