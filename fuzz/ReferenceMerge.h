#pragma once

#include <QString>
#include <QStringList>

namespace wf::fuzz {

// The merge of Change File done the plain way, on lines of text: the
// reference the fuzz check holds the program's merge to (the program works
// on a page's bytes, see PageLines).

// Splits the text of a page into lines at CR LF, at a lone CR and at a lone
// LF. A break at the very end ends the last line and starts no new one, so
// an empty text has no lines. Every tab becomes four spaces.
QStringList splitPageLines(QString text);

// The text of a page: every line followed by CR LF, the last one included.
QString joinPageLines(const QStringList &lines);

// The last line holding each marker (-1 when none holds it), looked for
// case-sensitively anywhere in the line; an empty marker is on no line.
struct ReferenceMarkers
{
    qsizetype startLine = -1;
    qsizetype endLine = -1;
};
ReferenceMarkers findMarkers(const QStringList &lines, const QString &startTag, const QString &endTag);

} // namespace wf::fuzz
