#include "items/BandLayout.h"

#include "model/Fields.h"

#include <algorithm>
#include <utility>

namespace wf {

const QList<GridBand> &BandLayout::bands()
{
    // In the order of ItemBand.
    static const QList<GridBand> list = {
        {QStringLiteral("Order"), 0},
        {QStringLiteral("Titles"), 200},
        {QStringLiteral("Notes"), 300},
        {QStringLiteral("Details"), 200},
    };
    return list;
}

const QList<GridColumn> &BandLayout::columns()
{
    // The item fields that the grid shows, band by band, each band's text
    // rows from the top, and within a row in the fields' order.
    static const QList<GridColumn> list = [] {
        QList<GridColumn> shown;
        for (const ItemField &field : fields::items()) {
            const GridCell &cell = field.grid;
            if (cell.band != ItemBand::None)
                shown.append({field.name.toString(), cell.header.toString(), static_cast<int>(cell.band), cell.row,
                              cell.rowSpan, cell.width});
        }
        std::stable_sort(shown.begin(), shown.end(), [](const GridColumn &a, const GridColumn &b) {
            return std::pair(a.band, a.row) < std::pair(b.band, b.row);
        });
        return shown;
    }();
    return list;
}

int BandLayout::bandWidth(int band) const
{
    if (bands().at(band).width > 0)
        return bands().at(band).width;
    int widest = 0;
    for (int row = 0; row < kRowsPerRecord; ++row) {
        int sum = 0;
        for (const GridColumn &c : columns()) {
            if (c.band == band && c.row <= row && row < c.row + c.rowSpan)
                sum += c.width;
        }
        widest = std::max(widest, sum);
    }
    return widest;
}

BandLayout::BandLayout(int rowHeight) : m_rowHeight(rowHeight)
{
    const QList<GridColumn> &cols = columns();
    m_cells.resize(cols.size());
    int bandLeft = 0;
    for (int band = 0; band < bands().size(); ++band) {
        const int width = bandWidth(band);
        // Each column is placed by the first text row it occupies, together
        // with the other columns that start in that row.
        for (int row = 0; row < kRowsPerRecord; ++row) {
            QList<int> inRow;
            int declared = 0;
            for (int i = 0; i < cols.size(); ++i) {
                if (cols.at(i).band == band && cols.at(i).row == row) {
                    inRow << i;
                    declared += cols.at(i).width;
                }
            }
            int sumBefore = 0;
            for (int i : std::as_const(inRow)) {
                const GridColumn &c = cols.at(i);
                const int left = width * sumBefore / declared;
                sumBefore += c.width;
                const int right = width * sumBefore / declared;
                m_cells[i] = QRect(bandLeft + left, row * m_rowHeight, right - left, c.rowSpan * m_rowHeight);
            }
        }
        bandLeft += width;
    }
    m_width = bandLeft;
}

} // namespace wf
