#include "net/ServerReplace.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/RegularFile.h"
#include "log/SessionLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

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

// `text` as a sentence that another may follow.
QString withFullStop(QString text)
{
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

QString lastPart(const QString &remoteName)
{
    return remoteName.mid(remoteName.lastIndexOf(QLatin1Char('/')) + 1);
}

// The steps of one replacement, with the names it works on. Whatever fails,
// it looks at the server before it says what the server holds: an answer
// that did not arrive may belong to a step the server carried out, and a
// server may answer that it renamed a file that it left where it was.
class Replacement
{
public:
    Replacement(FtpClient &ftp, const QString &remoteName, SessionLog &log)
        : m_ftp(ftp), m_log(log), m_target(remoteName), m_part(partNameOf(remoteName)), m_aside(asideNameOf(remoteName))
    {}

    std::optional<RemoteFileInfo> run(const QString &localPath, FileHashAhead *hash, const QByteArray &sha256,
                                      const std::function<bool()> &mayRename)
    {
        // A local file that cannot be read sends nothing, so there is nothing
        // to tidy up on the server either.
        m_localPath = localPath;
        QFile local;
        if (const QString problem = openRegularFile(local, localPath); !problem.isEmpty())
            throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(localPath, problem));
        const qint64 size = local.size();
        local.close();
        // What stands there before this upload: a change of it from here on
        // is another upload's.
        m_before = m_ftp.fileInfo(m_target);
        m_log.addStatusLine(QStringLiteral("Sending %1 as %2").arg(m_target, m_part));
        try {
            // The hash waits while the page is sent: on a machine of few
            // processors it would slow the sending down.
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
            m_sent = checkSize(size);
            checkNotReplaced();
            if (mayRename && !mayRename()) {
                settle();
                return std::nullopt;
            }
            moveIntoPlace();
        } catch (const Error &e) {
            throw Error(QStringLiteral("%1 %2").arg(withFullStop(e.message()), settle()));
        }
        return checkInPlace();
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
        m_log.addStatusLine(QStringLiteral("Size on the server: %1 Bytes, as sent").arg(held.size));
        return held;
    }

    void checkNotReplaced()
    {
        if (m_ftp.fileInfo(m_target) != m_before)
            throw Error(
                QStringLiteral("Another upload replaced %1 on the server while this one was being sent").arg(m_target));
    }

    void moveIntoPlace()
    {
        m_renamedPart = true;
        QString refusal;
        if (renameLooked(m_part, m_target, refusal))
            return;
        // The copy is still there. Some servers refuse to rename onto an
        // existing name: the old file goes aside first. When that does not
        // happen either, the first refusal is the one to report.
        m_log.addStatusLine(QStringLiteral("The server did not rename over %1; moving it aside first").arg(m_target));
        m_movedAside = true;
        QString asideRefusal;
        if (!renameLooked(m_target, m_aside, asideRefusal))
            throw Error(refusal);
        if (!renameLooked(m_part, m_target, refusal))
            throw Error(refusal);
        removeLooked(m_aside);
    }

    // Renames `from` to `to` and looks whether that happened, whatever the
    // server answered: it did when `from` is gone (and, where the answer
    // was lost, `to` is there). Returns false, with why in `refusal`, when
    // `from` is still there. Throws when the server cannot be looked at, or
    // shows neither name.
    bool renameLooked(const QString &from, const QString &to, QString &refusal)
    {
        std::optional<Error> failure;
        try {
            m_ftp.rename(from, to);
        } catch (const Error &e) {
            failure = e;
        }
        bool sourceLeft = false;
        bool targetThere = !failure;
        try {
            sourceLeft = m_ftp.fileInfo(from).exists;
            if (!sourceLeft && failure)
                targetThere = m_ftp.fileInfo(to).exists;
        } catch (const Error &) {
            if (failure)
                throw *failure;
            throw;
        }
        if (sourceLeft) {
            refusal = failure ? failure->message()
                              : QStringLiteral("The server answered that it renamed %1 to %2, but %1 is still there: "
                                               "it did not rename it")
                                    .arg(from, to);
            return false;
        }
        if (!targetThere)
            throw *failure;
        if (failure)
            m_log.addStatusLine(QStringLiteral("Renamed %1 to %2: the server's answer was lost (%3), but %1 is gone "
                                               "and %2 is there")
                                    .arg(from, to, failure->message()));
        else
            m_log.addStatusLine(QStringLiteral("Renamed %1 to %2").arg(from, to));
        return true;
    }

    // Deleting is tidying up: a failure is reported, and the outcome stands.
    // An answer that did not arrive may belong to a delete the server
    // carried out, so the name is looked for before the log says which.
    // Without a log-on nothing reached the server, so there is nothing to tidy.
    void removeLooked(const QString &name)
    {
        if (!m_ftp.isLoggedOn())
            return;
        try {
            m_ftp.remove(name);
            m_log.addStatusLine(QStringLiteral("Deleted %1").arg(name));
            return;
        } catch (const Error &e) {
            try {
                if (!m_ftp.fileInfo(name).exists) {
                    m_log.addStatusLine(QStringLiteral("Deleted %1").arg(name));
                    return;
                }
            } catch (const Error &) {
                m_log.addStatusLine(
                    QStringLiteral("Whether %1 is still on the server is not known: %2").arg(name, e.message()));
                return;
            }
            m_log.addStatusLine(QStringLiteral("Cannot delete %1 on the server: %2").arg(name, e.message()));
        }
    }

    // After a failed step: puts back the old file where this replacement
    // moved it aside and its copy did not take its place, deletes the copy,
    // then looks at what the server holds. Returns that in words, which the
    // log reports too.
    QString settle()
    {
        QString held;
        try {
            if (m_movedAside && !m_ftp.fileInfo(m_target).exists && m_ftp.fileInfo(m_aside).exists) {
                QString refusal;
                if (!renameLooked(m_aside, m_target, refusal))
                    m_log.addStatusLine(QStringLiteral("Cannot put %1 back: %2").arg(m_target, refusal));
            }
            if (m_ftp.fileInfo(m_part).exists) {
                removeLooked(m_part);
                m_deletedPart = true;
            }
            held = whatTheServerHolds();
        } catch (const Error &e) {
            held = QStringLiteral("What the server holds as %1 is not known: it cannot be looked at (%2)")
                       .arg(m_target, e.message());
        }
        m_log.addStatusLine(held);
        return held;
    }

    // The file in place, its copy and the old file aside, as the server
    // shows them now, in words.
    QString whatTheServerHolds()
    {
        const RemoteFileInfo live = m_ftp.fileInfo(m_target);
        const bool partLeft = m_ftp.fileInfo(m_part).exists;
        const bool asideLeft = m_ftp.fileInfo(m_aside).exists;
        // The copy went into place when it is gone after a rename to there
        // without this replacement deleting it.
        const bool copyInPlace = m_renamedPart && !m_deletedPart && !partLeft;
        QString held;
        if (!live.exists && asideLeft)
            held = QStringLiteral("%1 is missing on the server; the one that stood there is kept as %2")
                       .arg(m_target, m_aside);
        else if (!live.exists)
            held = QStringLiteral("%1 is missing on the server").arg(m_target);
        else if (copyInPlace && differenceFromSent(live).isEmpty())
            held = QStringLiteral("%1 on the server is the one sent").arg(m_target);
        else if (!copyInPlace && live == m_before)
            held = QStringLiteral("%1 on the server is unchanged").arg(m_target);
        else
            held = QStringLiteral("%1 on the server is as another upload left it").arg(m_target);
        if (live.exists && asideLeft && m_movedAside)
            held += QStringLiteral("; the one that stood there before is left as %1").arg(m_aside);
        if (partLeft)
            held += QStringLiteral("; the copy sent is left as %1").arg(m_part);
        return held;
    }

    // A rename over the file, and another upload's rename just after it,
    // leave no trace but the file in place: its size, its SHA-256 where the
    // server tells it, or else the time the server keeps for it (a rename
    // keeps it), tells whose copy it is.
    RemoteFileInfo checkInPlace()
    {
        RemoteFileInfo live;
        QString found;
        try {
            live = m_ftp.fileInfo(m_target);
            found = live.exists ? differenceFromSent(live) : QStringLiteral("the server holds no %1 now").arg(m_target);
        } catch (const Error &e) {
            const QString held =
                QStringLiteral("What the server holds as %1 is not known: it cannot be looked at").arg(m_target);
            m_log.addStatusLine(held);
            throw Error(QStringLiteral("%1 was renamed into place, but cannot be checked: %2 %3")
                            .arg(m_target, withFullStop(e.message()), held));
        }
        if (!found.isEmpty())
            throw Error(QStringLiteral("Another upload replaced %1 on the server right after this one: %2")
                            .arg(m_target, found));
        return live;
    }

    // What tells the file `live` in place from the copy that was sent;
    // empty when nothing does.
    QString differenceFromSent(const RemoteFileInfo &live)
    {
        if (live.size != m_sent.size)
            return QStringLiteral("the server holds %1 Bytes of %2, not the %3 that were sent")
                .arg(live.size)
                .arg(m_target)
                .arg(m_sent.size);
        if (const QByteArray held = m_ftp.sha256Of(m_target); !held.isEmpty())
            return compareHash(held);
        if (live.modified.isValid() && m_sent.modified.isValid() && live.modified != m_sent.modified)
            return QStringLiteral("the server's %1 was written at %2, the copy sent at %3")
                .arg(m_target, live.modified.toString(Qt::ISODate), m_sent.modified.toString(Qt::ISODate));
        return QString();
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
        m_log.addStatusLine(QStringLiteral("SHA-256 on the server: as sent"));
        return QString();
    }

    FtpClient &m_ftp;
    SessionLog &m_log;
    QString m_target;
    QString m_part;
    QString m_aside;
    QString m_localPath;
    RemoteFileInfo m_before;    // the file in place before the upload
    RemoteFileInfo m_sent;      // the copy, as the server told of it once complete
    bool m_renamedPart = false; // a rename of the copy to the file's name was asked for
    bool m_movedAside = false;  // a rename of the old file aside was asked for
    bool m_deletedPart = false;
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

QString shownNameOf(const QString &remoteName)
{
    const QString name = lastPart(remoteName);
    static const QRegularExpression part(
        QStringLiteral("^\\.(.+?)(\\.\\d+-[0-9a-f]{8})?%1$").arg(QRegularExpression::escape(kPartSuffix)));
    const QRegularExpressionMatch match = part.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

QString asideNameOf(const QString &remoteName)
{
    return besideName(remoteName, QStringLiteral(".wrenfold-old"));
}

std::optional<RemoteFileInfo> replaceOnServer(FtpClient &ftp, const QString &localPath, const QString &remoteName,
                                              SessionLog &log, FileHashAhead *hash, const QByteArray &sha256,
                                              const std::function<bool()> &mayRename)
{
    return Replacement(ftp, remoteName, log).run(localPath, hash, sha256, mayRename);
}

} // namespace wf
