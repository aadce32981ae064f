/*
 * Lays out a status log for printing: first the header, then a row of two spaces, then each line,
 * placed as runs of text at positions on pages of the given size. Layout keeps a pen position
 * (m_x, m_y) and the text of the current run. A tab ends the current run and starts the next one
 * at the next tab stop, and a character that would pass the right edge moves to a new row. A new
 * page starts when fewer than two row heights are left on the page.
 */
#include "log/PrintLayout.h"

#include <cmath>

namespace wf {

namespace {

// The space a printed row of text takes below the text itself.
constexpr qreal kRowGap = 2;

// Places the rows of one line after another, breaking lines and pages.
class Layout
{
public:
    Layout(const PrintMetrics &metrics, const QSizeF &page)
        : m_metrics(metrics), m_page(page), m_rowHeight(metrics.height + kRowGap),
          m_tabWidth(8 * metrics.averageCharWidth)
    {
        m_pages.append(PrintPage());
    }

    void addLine(QStringView line)
    {
        startRow();
        if (line.isEmpty()) {
            // An empty line advances only by the text height, without the row gap, and adds no
            // run.
            m_y += m_metrics.height;
            return;
        }
        qsizetype i = 0;
        while (i < line.size()) {
            // A surrogate pair is measured and placed as one character. A high surrogate that is
            // last on the line is taken alone.
            const qsizetype length = line[i].isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
            const QStringView character = line.mid(i, length);
            qreal next = nextX(character);
            // A row wraps only when it already holds text, so a character wider than the page
            // stays on its own row and the loop still moves on.
            if (next > m_page.width() && m_rowHasText) {
                endRow();
                startRow();
                next = nextX(character);
            }
            if (character == QLatin1Char('\t')) {
                endRun();
                m_runStart = next;
            } else {
                m_run += character;
            }
            m_x = next;
            m_rowHasText = true;
            i += length;
        }
        endRow();
    }

    QList<PrintPage> pages() const { return m_pages; }

private:
    qreal nextX(QStringView character) const
    {
        if (character == QLatin1Char('\t'))
            return m_tabWidth > 0 ? (std::floor(m_x / m_tabWidth) + 1) * m_tabWidth : m_x;
        return m_x + m_metrics.advance(character);
    }

    void startRow()
    {
        // A new page starts when fewer than two rows are left, but never when the page is still
        // empty. For example, with a page height of 100 and rows of 14, a row at y 75 goes to a
        // new page, because 25 is less than 28.
        if (m_y > 0 && m_page.height() - m_y < 2 * m_rowHeight) {
            m_pages.append(PrintPage());
            m_y = 0;
        }
        m_x = 0;
        m_runStart = 0;
        m_rowHasText = false;
    }

    void endRun()
    {
        if (!m_run.isEmpty())
            m_pages.last().runs.append({QPointF(m_runStart, m_y), m_run});
        m_run.clear();
    }

    void endRow()
    {
        endRun();
        m_y += m_rowHeight;
    }

    const PrintMetrics &m_metrics;
    const QSizeF m_page;
    const qreal m_rowHeight;
    const qreal m_tabWidth;
    QList<PrintPage> m_pages;
    qreal m_y = 0;
    qreal m_x = 0;
    qreal m_runStart = 0;
    bool m_rowHasText = false;
    QString m_run;
};

} // namespace

QList<PrintPage> layoutStatusLog(const QStringList &lines, const QString &header, const PrintMetrics &metrics,
                                 const QSizeF &page)
{
    Layout layout(metrics, page);
    layout.addLine(header);
    layout.addLine(u"  ");
    for (const QString &line : lines)
        layout.addLine(line);
    return layout.pages();
}

} // namespace wf
