#pragma once

#include "items/BandLayout.h"

#include <QColor>
#include <QWidget>

class QAbstractItemModel;

namespace wf {

// The column headers of the item grid, laid out in the same bands and rows
// as the records below them ("Order" over three rows; "Title", "Section",
// "File/Link" and "Full" in the Titles band; ...), each with its model's
// header text on #FCF646. There are no band headers. The headers only show:
// columns cannot be moved, sized, sorted or filtered from here.
class ItemGridHeader : public QWidget
{
    Q_OBJECT

public:
    static inline const QColor kHeaderColor{0xFC, 0xF6, 0x46};

    ItemGridHeader(const QAbstractItemModel &model, QWidget *parent = nullptr);

    void setBandLayout(const BandLayout &layout);
    const BandLayout &bandLayout() const { return m_layout; }
    // How far the records are scrolled to the left, so the headers follow.
    void setOffset(int offset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QAbstractItemModel &m_model;
    BandLayout m_layout{18};
    int m_offset = 0;
};

} // namespace wf
