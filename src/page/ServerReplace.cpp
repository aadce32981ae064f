#include "page/ServerReplace.h"

#include "log/SessionLog.h"
#include "model/Error.h"
#include "net/FtpClient.h"

#include <QFile>

namespace wf {

namespace {

// `remoteName` with its last part hidden and marked: "dir/page.html" gives
// "dir/.page.html" + suffix.
QString besideName(const QString &remoteName, const QString &suffix)
{
    const qsizetype slash = remoteName.lastIndexOf(QLatin1Char('/'));
    return remoteName.left(slash + 1) + QLatin1Char('.') + remoteName.mid(slash + 1) + suffix;
}

// The steps of one replacement, with the names it works on.
class Replacement
{
public:
    Replacement(FtpClient &ftp, const QString &remoteName, SessionLog &log)
        : m_ftp(ftp), m_log(log), m_target(remoteName), m_part(partNameOf(remoteName)),
          m_aside(besideName(remoteName, QStringLiteral(".wrenfold-old")))
    {
    }

    void run(const QString &localPath)
    {
        // A local file that cannot be read sends nothing, so there is nothing
        // to tidy up on the server either.
        QFile local(localPath);
        if (!local.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(localPath, local.errorString()));
        const qint64 size = local.size();
        local.close();
        m_log.AddStatusLine(QStringLiteral("Sending %1 as %2").arg(m_target, m_part));
        try {
            m_ftp.upload(localPath, m_part);
            checkSize(size);
            moveIntoPlace();
        } catch (const Error &) {
            removeQuietly(m_part);
            m_log.AddStatusLine(QStringLiteral("%1 on the server is unchanged").arg(m_target));
            throw;
        }
    }

private:
    void checkSize(qint64 sent)
    {
        const qint64 held = m_ftp.fileInfo(m_part).size;
        if (held < 0)
            throw Error(QStringLiteral("The server does not tell the size of %1, so it cannot be checked before it "
                                       "replaces %2")
                            .arg(m_part, m_target));
        if (held != sent)
            throw Error(
                QStringLiteral("The server holds %1 Bytes of %2, but %3 were sent").arg(held).arg(m_part).arg(sent));
        m_log.AddStatusLine(QStringLiteral("Size on the server: %1 Bytes, as sent").arg(held));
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
};

} // namespace

QString partNameOf(const QString &remoteName)
{
    return besideName(remoteName, QStringLiteral(".wrenfold-part"));
}

void replaceOnServer(FtpClient &ftp, const QString &localPath, const QString &remoteName, SessionLog &log)
{
    Replacement(ftp, remoteName, log).run(localPath);
}

} // namespace wf
