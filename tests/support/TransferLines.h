#pragma once

#include "log/SessionLog.h"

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
