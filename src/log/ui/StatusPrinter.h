#pragma once

#include <QDateTime>
#include <QFont>
#include <QStringList>

class QPrinter;

namespace wf {

// Prints a status log on `printer` as a plain text stream in `font`: the
// header line of `now`, a line of two blanks, then every line unchanged,
// laid out by layoutStatusLog. A job that was opened is always closed.
// Throws wf::Error when the printer cannot be used.
void printStatusLog(QPrinter &printer, const QStringList &lines, const QDateTime &now, const QFont &font);

} // namespace wf
