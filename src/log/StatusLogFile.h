#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace wf {

class SessionLog;

// The file name of the saved status log, in the ProgramFolder.
inline constexpr char kStatusLogFileName[] = "Weblog.txt";

// The first line of a saved or printed status log: "Wrenfold Status Log - ",
// the date of `now` in the short date format of `locale`, two blanks, and the
// time of `now` in the long time format of `locale`. `now` comes from the
// caller's clock, so a test can fix it.
QString statusLogHeader(const QDateTime &now, const QLocale &locale = QLocale::system());

// Saves `log` to ProgramFolder + "Weblog.txt", replacing an existing file
// without asking: the header line of `now`, a line of two blanks, then each
// log line followed directly by its position in the log counted from 0 (no
// separator). Every line ends with CR LF. Windows-1252, with a character
// reference for what it cannot hold. `programFolder` ends with a
// separator. On failure throws wf::Error with the system's description
// ("Cannot write <path>: " and why, when a symbolic link or a special file
// stands in its place), and a file saved before stays as it was. Adds no
// status line.
void saveStatusLog(const QString &programFolder, const SessionLog &log, const QDateTime &now,
                   const QLocale &locale = QLocale::system());

} // namespace wf
