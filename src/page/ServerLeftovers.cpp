#include "page/ServerLeftovers.h"

#include "base/Error.h"
#include "log/SessionLog.h"
#include "net/FtpClient.h"
#include "net/ServerReplace.h"

namespace wf {

namespace {

// Renames the copy moved aside back, and looks whether it is back: the
// rename's answer may have been lost, or be one the server did not act on.
bool putBack(FtpClient &ftp, const QString &remoteName, const QString &aside, SessionLog &log)
{
    QString failure;
    try {
        ftp.rename(aside, remoteName);
    } catch (const Error &e) {
        failure = e.message();
    }
    bool back = false;
    try {
        back = !ftp.fileInfo(aside).exists && ftp.fileInfo(remoteName).exists;
    } catch (const Error &e) {
        throw Error(
            QStringLiteral("%1 was missing on the server, and whether its earlier copy %2 is back is not known: %3")
                .arg(remoteName, aside, e.message()));
    }
    if (!back)
        throw Error(QStringLiteral("%1 is missing on the server, and its earlier copy %2 cannot be put back: %3")
                        .arg(remoteName, aside,
                             failure.isEmpty() ? QStringLiteral("the server answered that it renamed it, but it is "
                                                                "still where it was")
                                               : failure));
    log.addStatusLine(QStringLiteral("%1 was missing on the server after an interrupted send: put back from %2")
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
        log.addStatusLine(QStringLiteral("Deleted %1, left over on the server by an interrupted send (last written %2)")
                              .arg(name, info.modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        return true;
    } catch (const Error &e) {
        log.addStatusLine(QStringLiteral("Cannot delete %1 on the server: %2").arg(name, e.message()));
        return false;
    }
}

} // namespace

bool tidyAfterInterruptedSends(FtpClient &ftp, const QString &remoteName, const QStringList &names,
                               const QDateTime &now, SessionLog &log)
{
    // The listing shows the working directory only: in a folder below it,
    // the file and its copy moved aside are asked for by name.
    const bool inFolderBelow = remoteName.contains(QLatin1Char('/'));
    const auto isThere = [&](const QString &name) {
        return inFolderBelow ? ftp.fileInfo(name).exists : names.contains(name);
    };
    const QString aside = asideNameOf(remoteName);
    bool changed = false;
    if (isThere(aside)) {
        if (!isThere(remoteName))
            changed = putBack(ftp, remoteName, aside, log);
        else
            changed = removeIfLeftOver(ftp, aside, now, log);
    }
    if (inFolderBelow)
        return changed;
    for (const QString &name : names) {
        if (isPartNameOf(name, remoteName))
            changed = removeIfLeftOver(ftp, name, now, log) || changed;
    }
    return changed;
}

} // namespace wf
