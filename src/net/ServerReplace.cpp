#include "net/ServerReplace.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "log/SessionLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace wf {

namespace {

const QString kPartSuffix = QStringLiteral(".wrenfold-part");

// `remoteName` with its last part hidden and marked: "dir/page.html" gives
// "dir/.page.html" + suffix.
QString besideName(const QString &remoteName, const QString &suffix)
{
    const qsizetype slash = remoteName.lastIndexOf(QLatin1Char('/'));
    return remoteName.left(slash + 1) + QLatin1Char('.') + remoteName.mid(slash + 1) + suffix;
}

QString lastPart(const QString &remoteName)
{
    return remoteName.mid(remoteName.lastIndexOf(QLatin1Char('/')) + 1);
}

// The steps of one replacement, with the names it works on.
class Replacement
{
public:
    Replacement(FtpClient &ftp, const QString &remoteName, SessionLog &log)
        : m_ftp(ftp), m_log(log), m_target(remoteName), m_part(partNameOf(remoteName)), m_aside(asideNameOf(remoteName))
    {}

    RemoteFileInfo run(const QString &localPath, FileHashAhead *hash, const QByteArray &sha256)
    {
        // A local file that cannot be read sends nothing, so there is nothing
        // to tidy up on the server either.
        m_localPath = localPath;
        QFile local(localPath);
        if (!local.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(localPath, local.errorString()));
        const qint64 size = local.size();
        local.close();
        // What stands there before this upload: a change of it from here on
        // is another upload's.
        const RemoteFileInfo before = m_ftp.fileInfo(m_target);
        m_log.AddStatusLine(QStringLiteral("Sending %1 as %2").arg(m_target, m_part));
        RemoteFileInfo sent;
        try {
            // The hash waits while the page is sent: on two processors it
            // slowed the sending by as long as it took.
            if (hash)
                hash->hold(true);
            QByteArray sentSha256;
            m_ftp.upload(localPath, m_part, sha256.isEmpty() ? nullptr : &sentSha256);
            if (hash) {
                hash->hold(false);
                hash->checkUnchanged();
            }
            if (!sha256.isEmpty() && sentSha256 != sha256.toLower())
                throw Error(
                    QStringLiteral("%1 changed while it was being sent: the bytes sent have the SHA-256 %2, "
                                   "not %3")
                        .arg(localPath, QString::fromLatin1(sentSha256), QString::fromLatin1(sha256.toLower())));
            sent = checkSize(size);
            checkNotReplaced(before);
            moveIntoPlace();
        } catch (const Error &) {
            removeQuietly(m_part);
            m_log.AddStatusLine(QStringLiteral("%1 on the server is unchanged").arg(m_target));
            throw;
        }
        return checkInPlace(sent);
    }

private:
    RemoteFileInfo checkSize(qint64 sent)
    {
        const RemoteFileInfo held = m_ftp.fileInfo(m_part);
        if (held.size < 0)
            throw Error(QStringLiteral("The server does not tell the size of %1, so it cannot be checked before it "
                                       "replaces %2")
                            .arg(m_part, m_target));
        if (held.size != sent)
            throw Error(QStringLiteral("The server holds %1 Bytes of %2, but %3 were sent")
                            .arg(held.size)
                            .arg(m_part)
                            .arg(sent));
        m_log.AddStatusLine(QStringLiteral("Size on the server: %1 Bytes, as sent").arg(held.size));
        return held;
    }

    void checkNotReplaced(const RemoteFileInfo &before)
    {
        if (m_ftp.fileInfo(m_target) != before)
            throw Error(QStringLiteral("Another upload replaced %1 on the server while this one was being sent; "
                                       "%1 is left as that upload made it")
                            .arg(m_target));
    }

    // A rename over the file, and another upload's rename just after it,
    // leave no trace but the file in place: its size, its SHA-256 where the
    // server tells it, or else the time the server keeps for it (a rename
    // keeps it), tells whose copy it is.
    RemoteFileInfo checkInPlace(const RemoteFileInfo &sent)
    {
        const RemoteFileInfo live = m_ftp.fileInfo(m_target);
        QString found;
        if (!live.exists)
            found = QStringLiteral("the server holds no %1 now").arg(m_target);
        else if (live.size != sent.size)
            found = QStringLiteral("the server holds %1 Bytes of %2, not the %3 that were sent")
                        .arg(live.size)
                        .arg(m_target)
                        .arg(sent.size);
        else if (const QByteArray held = m_ftp.sha256Of(m_target); !held.isEmpty())
            found = compareHash(held);
        else if (live.modified.isValid() && sent.modified.isValid() && live.modified != sent.modified)
            found = QStringLiteral("the server's %1 was written at %2, the copy sent at %3")
                        .arg(m_target, live.modified.toString(Qt::ISODate), sent.modified.toString(Qt::ISODate));
        if (!found.isEmpty())
            throw Error(QStringLiteral("Another upload replaced %1 on the server right after this one: %2")
                            .arg(m_target, found));
        return live;
    }

    // What differs between the SHA-256 the server tells of the file in
    // place and that of the local file; empty when nothing does.
    QString compareHash(const QByteArray &held)
    {
        QString reason;
        const std::optional<QByteArray> hash = sha256OfPath(m_localPath, reason);
        if (!hash)
            throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(m_localPath, reason));
        if (*hash != held)
            return QStringLiteral("the SHA-256 of %1 there is not that of the copy sent").arg(m_target);
        m_log.AddStatusLine(QStringLiteral("SHA-256 on the server: as sent"));
        return QString();
    }

    void moveIntoPlace()
    {
        try {
            rename(m_part, m_target);
            return;
        } catch (const Error &refused) {
            // Some servers refuse to rename onto an existing name. The old
            // file goes aside first; if that fails too, the first refusal is
            // the one to report.
            m_log.AddStatusLine(
                QStringLiteral("The server did not rename over %1; moving it aside first").arg(m_target));
            try {
                rename(m_target, m_aside);
            } catch (const Error &) {
                throw refused;
            }
        }
        try {
            rename(m_part, m_target);
        } catch (const Error &) {
            putBack();
            throw;
        }
        removeQuietly(m_aside);
    }

    void rename(const QString &from, const QString &to)
    {
        m_ftp.rename(from, to);
        m_log.AddStatusLine(QStringLiteral("Renamed %1 to %2").arg(from, to));
    }

    void putBack()
    {
        try {
            rename(m_aside, m_target);
        } catch (const Error &e) {
            m_log.AddStatusLine(QStringLiteral("Cannot put %1 back: the old file is on the server as %2 (%3)")
                                    .arg(m_target, m_aside, e.message()));
        }
    }

    // Deleting is tidying up: a failure is reported, and the outcome stands.
    // Without a log-on nothing reached the server, so there is nothing to tidy.
    void removeQuietly(const QString &name)
    {
        if (!m_ftp.isLoggedOn())
            return;
        try {
            m_ftp.remove(name);
            m_log.AddStatusLine(QStringLiteral("Deleted %1").arg(name));
        } catch (const Error &e) {
            m_log.AddStatusLine(QStringLiteral("Cannot delete %1 on the server: %2").arg(name, e.message()));
        }
    }

    FtpClient &m_ftp;
    SessionLog &m_log;
    QString m_target;
    QString m_part;
    QString m_aside;
    QString m_localPath;
};

} // namespace

QString partNameOf(const QString &remoteName)
{
    const QString unique = QStringLiteral(".%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return besideName(remoteName, unique + kPartSuffix);
}

bool isPartNameOf(const QString &name, const QString &remoteName)
{
    // Most names of a large folder fail the cheap test.
    if (!name.endsWith(kPartSuffix) || !name.startsWith(QLatin1Char('.') + lastPart(remoteName)))
        return false;
    // The process id and random part of partNameOf(), or none at all.
    const QRegularExpression pattern(
        QStringLiteral("^\\.%1(\\.\\d+-[0-9a-f]{8})?%2$")
            .arg(QRegularExpression::escape(lastPart(remoteName)), QRegularExpression::escape(kPartSuffix)));
    return pattern.match(name).hasMatch();
}

QString asideNameOf(const QString &remoteName)
{
    return besideName(remoteName, QStringLiteral(".wrenfold-old"));
}

RemoteFileInfo replaceOnServer(FtpClient &ftp, const QString &localPath, const QString &remoteName, SessionLog &log,
                               FileHashAhead *hash, const QByteArray &sha256)
{
    return Replacement(ftp, remoteName, log).run(localPath, hash, sha256);
}

} // namespace wf
