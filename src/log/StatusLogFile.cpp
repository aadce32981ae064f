#include "log/StatusLogFile.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "base/Windows1252.h"
#include "log/SessionLog.h"

#include <QDir>

namespace wf {

QString statusLogHeader(const QDateTime &now, const QLocale &locale)
{
    // The time is formatted from the date and time, not from the bare time,
    // so that a time zone in the long format names the zone of `now`.
    return QStringLiteral("Wrenfold Status Log - ") + locale.toString(now.date(), QLocale::ShortFormat) +
           QStringLiteral("  ") + locale.toString(now, locale.timeFormat(QLocale::LongFormat));
}

void saveStatusLog(const QString &programFolder, const SessionLog &log, const QDateTime &now, const QLocale &locale)
{
    // Written a line at a time: a log of a million lines is never made
    // whole in memory.
    const QString path = programFolder + QLatin1String(kStatusLogFileName);
    // A link or a special file in its place is refused by name: the
    // window shows the message alone.
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), problem));
    StreamedSave file(path);
    const QString lineEnd = QStringLiteral("\r\n");
    file.write(toWindows1252(statusLogHeader(now, locale) + lineEnd + QStringLiteral("  ") + lineEnd));
    QByteArray bytes;
    for (int i = 0; i < log.count(); ++i) {
        bytes.clear();
        appendToWindows1252(bytes, log.line(i) + QString::number(i) + lineEnd);
        file.write(bytes);
    }
    file.commit();
}

} // namespace wf
