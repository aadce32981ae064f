/*
 * Measures the given font on the printer, lets layoutStatusLog split the header and lines into
 * pages of placed text runs, and draws those runs page by page.
 */
#include "log/ui/StatusPrinter.h"

#include "base/Error.h"
#include "log/PrintLayout.h"
#include "log/StatusLogFile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace wf {

void printStatusLog(QPrinter &printer, const QStringList &lines, const QDateTime &now, const QFont &font)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("Cannot print on the printer \"%1\"").arg(printer.printerName()));
    // Rebinding the font to the printer makes its metrics follow the printer's resolution rather
    // than the screen's.
    painter.setFont(QFont(font, painter.device()));
    const QFontMetricsF metrics(painter.font(), painter.device());

    PrintMetrics measure;
    measure.height = metrics.height();
    measure.averageCharWidth = metrics.averageCharWidth();
    measure.advance = [&metrics](QStringView character) { return metrics.horizontalAdvance(character.toString()); };

    // The painter's origin is the top-left corner of the printable area.
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const QList<PrintPage> pages = layoutStatusLog(lines, statusLogHeader(now), measure, page);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A failed page feed stops the job, and painter.end() below still closes it.
        if (i > 0 && !printer.newPage())
            break;
        // Each run's position marks the top of its line, so the ascent is added to reach
        // drawText's baseline.
        for (const PrintRun &run : pages.at(i).runs)
            painter.drawText(run.position + QPointF(0, metrics.ascent()), run.text);
    }
    painter.end();
}

} // namespace wf
