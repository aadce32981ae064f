#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace wf {

// How the printer's font measures text, in printer pixels: plain numbers
// and a function, so that the layout needs no font of its own and a test can
// give fixed values. The window fills them from the printer's font metrics.
struct PrintMetrics
{
    // The font's character height: what an empty line takes.
    qreal height = 0;
    // Tab stops stand at multiples of eight of these.
    qreal averageCharWidth = 0;
    // The width of one character: a single code point, given as one UTF-16
    // unit or as a surrogate pair. Must be set.
    std::function<qreal(QStringView character)> advance;
};

// A piece of text to draw, with the top-left corner of its row. A printed
// row is split into runs at its tab characters, which are not drawn.
struct PrintRun
{
    QPointF position;
    QString text;
};

struct PrintPage
{
    QList<PrintRun> runs;
};

// Lays out a status log for printing as a plain text stream: the header line
// and a line of two blanks, then every log line unchanged. Printing starts at
// the top-left corner of the printable area (`page`, in printer pixels).
// - A line of text advances by the character height plus 2; an empty line by
//   the character height alone.
// - A line wider than the page breaks after the last character that still
//   fits and goes on in the next row; a row always takes at least one
//   character, however narrow the page.
// - A tab moves on to the next multiple of eight average character widths.
// - A new page begins when a row would start within two line heights
//   (character height plus 2) of the bottom; a page always takes at least
//   one row, however short it is.
// Returns at least one page. Pure: it draws nothing.
QList<PrintPage> layoutStatusLog(const QStringList &lines, const QString &header, const PrintMetrics &metrics,
                                 const QSizeF &page);

} // namespace wf
