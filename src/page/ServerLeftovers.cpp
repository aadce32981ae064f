#include "page/ServerLeftovers.h"

#include "base/Error.h"
#include "log/SessionLog.h"
#include "net/FtpClient.h"
#include "net/ServerReplace.h"

namespace wf {

namespace {

bool putBack(FtpClient &ftp, const QString &remoteName, const QString &aside, SessionLog &log)
{
    try {
        ftp.rename(aside, remoteName);
    } catch (const Error &e) {
        throw Error(QStringLiteral("%1 is missing on the server, and its earlier copy %2 cannot be put back: %3")
                        .arg(remoteName, aside, e.message()));
    }
    log.AddStatusLine(QStringLiteral("%1 was missing on the server after an interrupted send: put back from %2")
                          .arg(remoteName, aside));
    return true;
}

// Deletes `name` when the server's time of it is older than kLeftoverAge.
bool removeIfLeftOver(FtpClient &ftp, const QString &name, const QDateTime &now, SessionLog &log)
{
    try {
        const RemoteFileInfo info = ftp.fileInfo(name);
        if (!info.exists || !info.modified.isValid() ||
            info.modified.secsTo(now) <= std::chrono::seconds(kLeftoverAge).count())
            return false;
        ftp.remove(name);
        log.AddStatusLine(QStringLiteral("Deleted %1, left over on the server by an interrupted send (last written %2)")
                              .arg(name, info.modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        return true;
    } catch (const Error &e) {
        log.AddStatusLine(QStringLiteral("Cannot delete %1 on the server: %2").arg(name, e.message()));
        return false;
    }
}

} // namespace

bool tidyAfterInterruptedSends(FtpClient &ftp, const QString &remoteName, const QStringList &names,
                               const QDateTime &now, SessionLog &log)
{
    if (remoteName.contains(QLatin1Char('/')))
        return false;
    const QString aside = asideNameOf(remoteName);
    bool changed = false;
    if (names.contains(aside)) {
        if (!names.contains(remoteName))
            changed = putBack(ftp, remoteName, aside, log);
        else
            changed = removeIfLeftOver(ftp, aside, now, log);
    }
    for (const QString &name : names) {
        if (isPartNameOf(name, remoteName))
            changed = removeIfLeftOver(ftp, name, now, log) || changed;
    }
    return changed;
}

} // namespace wf
