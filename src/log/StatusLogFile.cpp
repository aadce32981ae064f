#include "log/StatusLogFile.h"

#include "log/SessionLog.h"
#include "model/SaveFile.h"
#include "model/Windows1252.h"

namespace wf {

namespace {

QByteArray statusLogFileBytes(const QStringList &lines, const QString &header)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = header + lineEnd + QStringLiteral("  ") + lineEnd;
    for (qsizetype i = 0; i < lines.size(); ++i)
        text += lines.at(i) + QString::number(i) + lineEnd;
    return toWindows1252(text);
}

} // namespace

QString statusLogHeader(const QDateTime &now, const QLocale &locale)
{
    // The time is formatted from the date and time, not from the bare time,
    // so that a time zone in the long format names the zone of `now`.
    return QStringLiteral("Wrenfold Status Log - ") + locale.toString(now.date(), QLocale::ShortFormat) +
           QStringLiteral("  ") + locale.toString(now, locale.timeFormat(QLocale::LongFormat));
}

void SaveStatusLog(const QString &programFolder, const SessionLog &log, const QDateTime &now, const QLocale &locale)
{
    saveWholeFile(programFolder + QLatin1String(kStatusLogFileName),
                  statusLogFileBytes(log.lines(), statusLogHeader(now, locale)));
}

} // namespace wf
