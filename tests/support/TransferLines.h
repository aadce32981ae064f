#pragma once

#include "log/SessionLog.h"

#include <QRegularExpression>
#include <QStringList>

// The lines of a status log without the protocol trail (the CLIENT, SERVER
// and INFO lines): the transfer lines and the commands' own lines.
inline QStringList transferLines(const wf::SessionLog &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (!line.startsWith(QLatin1String("CLIENT: ")) && !line.startsWith(QLatin1String("SERVER: ")) &&
            !line.startsWith(QLatin1String("INFO: ")))
            lines << line;
    }
    return lines;
}

// `lines` with the part of each temporary name on the server that is unique
// to one sending (".<process id>-<random>") written as ".*":
// ".Files.html.4711-9f3c01ab.wrenfold-part" reads ".Files.html.*.wrenfold-part".
inline QStringList withPartNamesMasked(QStringList lines)
{
    static const QRegularExpression unique(QStringLiteral("\\.\\d+-[0-9a-f]{8}(\\.wrenfold-part)"));
    return lines.replaceInStrings(unique, QStringLiteral(".*\\1"));
}

inline QString withPartNamesMasked(const QString &line)
{
    return withPartNamesMasked(QStringList{line}).constFirst();
}

// `lines` without the summary lines that the commands add after their steps
// ("INFO: Logged on to ...", "INFO: Fetched ...", "INFO: Sent ...",
// "INFO: Change File: ...", "INFO: Uploaded ..."): the client's trail alone.
inline QStringList withoutSummaries(const QStringList &lines)
{
    static const QRegularExpression summary(
        QStringLiteral("^INFO: (Logged on to |Fetched |Sent |Change File: |Uploaded )"));
    QStringList trail;
    for (const QString &line : lines) {
        if (!summary.match(line).hasMatch())
            trail << line;
    }
    return trail;
}
