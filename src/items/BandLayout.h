#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace wf {

// One band of the item grid: a group of columns side by side. A width of 0
// makes the band as wide as its widest row of columns.
struct GridBand
{
    QString name;
    int width;
};

// One column of the item grid: the item field it shows, its header, its
// band, the text rows of the record it occupies, and its declared width.
struct GridColumn
{
    QString field;
    QString header;
    int band;
    int row;
    int rowSpan;
    int width;
};

// How the item grid lays out one item: a record of three text rows in four
// bands side by side (Order | Titles | Notes | Details). The bands are kept
// here, the columns in the item fields' schema (ItemField::grid); this class
// turns them into cell rectangles for a given height of a text row, used
// alike for the records and the column headers.
//
// Within a band, the columns that share a text row fill the band's width
// between them, each in proportion to its declared width: a column alone in
// its row takes the whole band, "File/Link" (200) and "Full" (30) share
// the Titles band's 200 pixels, and "Size" (70) and "Checksum" (130) the
// bottom row of the Details band.
class BandLayout
{
public:
    static constexpr int kRowsPerRecord = 3;

    static const QList<GridBand> &bands();
    static const QList<GridColumn> &columns(); // the order of the grid model's columns

    explicit BandLayout(int rowHeight);

    int rowHeight() const { return m_rowHeight; }
    int recordHeight() const { return m_rowHeight * kRowsPerRecord; }
    int width() const { return m_width; }
    // Column `column`'s cell within a record whose top left corner is (0, 0).
    QRect cellRect(int column) const { return m_cells.at(column); }

private:
    int bandWidth(int band) const;

    int m_rowHeight;
    int m_width = 0;
    QList<QRect> m_cells;
};

} // namespace wf
