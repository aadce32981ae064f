/*
 * Keeps, for each local page, a record of what was fetched from or sent to the server and which
 * Setup last wrote the local copy, and turns those records into doubts asked before a page is
 * sent. Records are small "key=value" text files in the Backups folder: fetched() and sent() write
 * the server record, fetched() and wrote() write the local one, and server() and local() read them
 * back. localDoubt() and serverDoubt() compare the records with the local file and with the
 * server, and mayReplace() gathers both. PageLock keeps two Wrenfold processes off the same page
 * through a lock file beside the records.
 */
#include "page/PageRecord.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "log/SessionLog.h"
#include "net/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace wf {

namespace {

// The reason given whenever serverDoubt() finds, by any of its ways of comparing, that the page on
// the server differs from the recorded one.
const QString kChangedOnServer = QStringLiteral("The page on the server has changed since it was fetched");

// The size and time of change of the file at `path`; nothing when there is
// no such file.
std::optional<std::pair<qint64, qint64>> stampOf(const QString &path)
{
    // The error_code overloads are used so that a missing or unreadable file gives nothing instead
    // of an exception.
    const std::filesystem::path file(path.toStdU16String());
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto time = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    // The time is the file clock's raw tick count; it is only compared for equality with a later
    // stamp of the same file, never read as a date.
    return std::make_pair(static_cast<qint64>(size), static_cast<qint64>(time.time_since_epoch().count()));
}

// The "key=value" lines of the record at `path`; empty when there is none.
// Throws wf::Error when there is one that cannot be read.
QList<std::pair<QByteArray, QByteArray>> readRecord(const QString &path)
{
    // An empty list is what server() and local() take as "no record", so a missing file is not an
    // error.
    if (!entryExists(path))
        return {};
    QFile file;
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), problem));
    // A record is a few short lines, so only its first 4096 bytes are read; anything after them is
    // ignored.
    const QByteArray text = file.read(4096);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QList<std::pair<QByteArray, QByteArray>> lines;
    // A line of another kind is skipped, so that a later version may add some.
    for (const QByteArray &line : text.split('\n')) {
        // A line without '=' or with an empty key (equals == 0) is skipped; "size=120\r" gives key
        // "size" and value "120", the trim taking off the CR.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            lines.append({line.left(equals), line.mid(equals + 1).trimmed()});
    }
    // A file that exists but holds no key=value line is an error, unlike a file that is missing.
    if (lines.isEmpty())
        throw Error(QStringLiteral("%1 holds no record").arg(QDir::toNativeSeparators(path)));
    return lines;
}

// Replaced whole, but not waited for: a crash that takes a record back to
// the one before only makes the next send ask.
void writeRecord(const QString &path, const QByteArray &text)
{
    // The Backups folder may not exist yet on the first write.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    try {
        saveWholeFileWithoutWaiting(path, text);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
}

// Exactly 64 lowercase hex digits, the 32 bytes of a SHA-256; uppercase digits are refused.
bool isHexHash(const QByteArray &value)
{
    if (value.size() != 64)
        return false;
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

QString bytesText(qint64 size)
{
    // A negative size stands for a size the server did not tell.
    return size < 0 ? QStringLiteral("an unknown number of") : QString::number(size);
}

} // namespace

PageRecord::PageRecord(const QString &programFolder, const QString &setupName, const QString &pageName)
    : m_programFolder(programFolder), m_setupName(setupName), m_pageName(pageName)
{}

QString PageRecord::localPath() const
{
    return pagePathIn(m_programFolder, m_pageName);
}

QString PageRecord::serverRecordPath() const
{
    // The server record is kept per page and per Setup, since each Setup may send the same page
    // name to its own server.
    return pathInFolder(m_programFolder, QStringLiteral("Backups/") + m_pageName + QLatin1Char('.') + m_setupName +
                                             QStringLiteral(".fetched"));
}

QString PageRecord::localRecordPath() const
{
    // The local record is one per page name and names the Setup in it, so it tells which Setup
    // last wrote the shared local file.
    return pathInFolder(m_programFolder, QStringLiteral("Backups/") + m_pageName + QStringLiteral(".written"));
}

void PageRecord::fetched(const RemoteFileInfo &server, const QByteArray &sha256) const
{
    // The server record is written first; wrote() then throws when the local page cannot be
    // stamped, leaving the server record already updated.
    sent(server, sha256);
    wrote(sha256);
}

void PageRecord::wrote(const QByteArray &sha256) const
{
    const QString path = localPath();
    const auto stamp = stampOf(path);
    if (!stamp)
        throw Error(QStringLiteral("Cannot read %1").arg(QDir::toNativeSeparators(path)));
    // The Setup name is percent-encoded so that a line break in it cannot split the record;
    // local() decodes it.
    writeRecord(localRecordPath(), "setup=" + QUrl::toPercentEncoding(m_setupName) + "\nsha256=" + sha256 +
                                       "\nsize=" + QByteArray::number(stamp->first) +
                                       "\ntime=" + QByteArray::number(stamp->second) + '\n');
}

void PageRecord::sent(const RemoteFileInfo &server, const QByteArray &sha256) const
{
    // The time is stored in UTC; an invalid time is written as an empty value and reads back as
    // invalid, which serverDoubt() then leaves out of its comparisons.
    writeRecord(serverRecordPath(), "size=" + QByteArray::number(server.size) +
                                        "\nmodified=" + server.modified.toUTC().toString(Qt::ISODate).toLatin1() +
                                        "\nsha256=" + sha256 + '\n');
}

std::optional<FetchRecord> PageRecord::server() const
{
    const QString path = serverRecordPath();
    const auto lines = readRecord(path);
    if (lines.isEmpty())
        return std::nullopt;
    FetchRecord record;
    // Keys it does not know are ignored; only the hash is checked afterwards.
    for (const auto &[key, value] : lines) {
        if (key == "size")
            record.size = value.toLongLong();
        else if (key == "modified")
            record.modified = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        else if (key == "sha256")
            record.sha256 = value;
    }
    if (!isHexHash(record.sha256))
        throw Error(QStringLiteral("%1 holds no SHA-256").arg(QDir::toNativeSeparators(path)));
    return record;
}

std::optional<LocalWrite> PageRecord::local() const
{
    const QString path = localRecordPath();
    const auto lines = readRecord(path);
    if (lines.isEmpty())
        return std::nullopt;
    LocalWrite write;
    bool sized = false;
    bool timed = false;
    for (const auto &[key, value] : lines) {
        if (key == "setup") {
            write.setupName = QUrl::fromPercentEncoding(value);
        } else if (key == "sha256") {
            write.sha256 = value;
        } else if (key == "size") {
            write.size = value.toLongLong(&sized);
        } else if (key == "time") {
            write.time = value.toLongLong(&timed);
        }
    }
    // The hash may be missing, which only makes localDoubt() unable to fall back to hashing, but
    // the Setup, size and time must be there and numeric.
    if (write.setupName.isEmpty() || !sized || !timed || (!write.sha256.isEmpty() && !isHexHash(write.sha256)))
        throw Error(QStringLiteral("%1 is not a record Wrenfold wrote").arg(QDir::toNativeSeparators(path)));
    return write;
}

namespace {

PageRecord::Doubt doubtAbout(const QString &reason, const QString &action)
{
    // Gives the reason alone and the question built on it, e.g. "<reason>. Send it anyway?".
    return {reason, reason + QStringLiteral(". %1 it anyway?").arg(action)};
}

} // namespace

std::optional<PageRecord::Doubt> PageRecord::readLocal(const QString &action, std::optional<LocalWrite> &last) const
{
    try {
        // A record that cannot be read becomes a doubt rather than an exception, so the user can
        // still choose to go on.
        last = local();
    } catch (const Error &e) {
        return doubtAbout(QStringLiteral("The record of which Setup wrote %1 cannot be read (%2), so it cannot be "
                                         "told whether it is Setup %3's page")
                              .arg(m_pageName, e.message(), m_setupName),
                          action);
    }
    // No record at all passes here; localDoubt() decides what that means.
    if (last && last->setupName != m_setupName)
        return doubtAbout(
            QStringLiteral("%1 was last written by Setup %2, not by %3").arg(m_pageName, last->setupName, m_setupName),
            action);
    return std::nullopt;
}

std::optional<PageRecord::Doubt> PageRecord::otherSetupDoubt(const QString &action) const
{
    // With no local page there is nothing another Setup could have written; only the Setup name is
    // checked, not whether the page changed.
    if (!stampOf(localPath()))
        return std::nullopt;
    std::optional<LocalWrite> last;
    return readLocal(action, last);
}

std::optional<PageRecord::Doubt> PageRecord::localDoubt(const QString &action) const
{
    const QString path = localPath();
    const auto stamp = stampOf(path);
    if (!stamp)
        return std::nullopt;
    const auto doubt = [&](const QString &reason) { return doubtAbout(reason, action); };
    std::optional<LocalWrite> last;
    if (std::optional<Doubt> other = readLocal(action, last))
        return other;
    // The page exists but no command left a record, so neither its Setup nor its changes can be
    // judged.
    if (!last)
        return doubt(QStringLiteral("Wrenfold has no record of which Setup wrote %1 (Get File, Change File and "
                                    "Restore keep one), so it cannot be told whether it is Setup %2's page")
                         .arg(m_pageName, m_setupName));
    // Same size and time as recorded: taken as unchanged without reading the page.
    if (last->size == stamp->first && last->time == stamp->second)
        return std::nullopt;
    if (!last->sha256.isEmpty()) {
        QString reason;
        // When the page cannot be hashed the result is empty, which never equals the recorded
        // hash, so the page is doubted.
        if (sha256OfPath(path, reason) == std::optional<QByteArray>(last->sha256))
            return std::nullopt;
    }
    return doubt(
        QStringLiteral("%1 was changed by another program since Setup %2 last wrote it").arg(m_pageName, m_setupName));
}

std::optional<PageRecord::Doubt> PageRecord::serverDoubt(FtpClient &ftp, SessionLog &log) const
{
    const auto doubt = [](const QString &reason) { return Doubt{reason, reason + QStringLiteral(". Send anyway?")}; };
    std::optional<FetchRecord> record;
    try {
        record = server();
    } catch (const Error &e) {
        return doubt(QStringLiteral("The record of what Setup %1 fetched of %2 cannot be read (%3), so a change on "
                                    "the server cannot be seen")
                         .arg(m_setupName, m_pageName, e.message()));
    }
    // Without a record of a fetch there is nothing to compare the server's page with.
    if (!record)
        return doubt(QStringLiteral("The page %1 was never fetched here with Get File, so a change on the server "
                                    "cannot be seen")
                         .arg(m_pageName));
    const RemoteFileInfo now = ftp.fileInfo(m_pageName);
    if (!now.exists) {
        log.addStatusLine(QStringLiteral("The server holds no %1: no page there is replaced").arg(m_pageName));
        // A page missing on the server cannot be overwritten, so there is no doubt, only a status
        // line.
        return std::nullopt;
    }
    // Logs how the pages were compared and yields a doubt only when they differ.
    const auto compared = [&](const QString &how, bool same) {
        log.addStatusLine(QStringLiteral("Compared by %1: the page on the server is %2")
                              .arg(how, same ? QStringLiteral("the one last fetched or sent")
                                             : QStringLiteral("not the one last fetched or sent")));
        return same ? std::nullopt : std::optional<Doubt>(doubt(kChangedOnServer));
    };
    // The server's own hash is the surest test and is used when it is offered; an empty result
    // means the server tells none.
    if (const QByteArray held = ftp.sha256Of(m_pageName); !held.isEmpty())
        return compared(QStringLiteral("SHA-256, as the server tells it"), held == record->sha256);
    // A size is only compared when both are known (not negative); e.g. 5120 bytes now against 5000
    // then gives a doubt at once.
    if (now.size >= 0 && record->size >= 0 && now.size != record->size)
        return compared(QStringLiteral("size (%1 Bytes now, %2 then)").arg(now.size).arg(bytesText(record->size)),
                        false);
    if (now.modified.isValid() && record->modified.isValid() && now.modified != record->modified)
        return compared(QStringLiteral("time (written at %1 now, %2 then)")
                            .arg(now.modified.toString(Qt::ISODate), record->modified.toString(Qt::ISODate)),
                        false);
    // Only when both size and time are known and equal is the page taken as the same; any other
    // mix, such as an equal size with no time, falls through to fetching it again.
    if (now.size >= 0 && now.size == record->size && now.modified.isValid() && now.modified == record->modified)
        return compared(QStringLiteral("size and time (the server tells no hash)"), true);
    // Neither a hash nor a time to go by: the page itself is fetched again.
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    const QString fetched = folder.filePath(QStringLiteral("page"));
    ftp.download(m_pageName, fetched);
    return compared(QStringLiteral("SHA-256 of the page fetched again (the server tells no hash and no time)"),
                    sha256OfFile(fetched) == record->sha256);
}

QList<PageRecord::Doubt> PageRecord::mayReplace(FtpClient &ftp, SessionLog &log) const
{
    QList<Doubt> doubts;
    // Both checks always run, local first, so the server is asked even when the local page is
    // already in doubt; an empty list means there is no doubt.
    if (std::optional<Doubt> doubt = localDoubt(QStringLiteral("Send")))
        doubts.append(*doubt);
    if (std::optional<Doubt> doubt = serverDoubt(ftp, log))
        doubts.append(*doubt);
    return doubts;
}

PageLock::PageLock(const QString &programFolder, const QString &pageName,
                   const std::function<void(const QString &)> &note, const std::function<bool()> &cancelled)
{
    const QString path = pathInFolder(programFolder, QStringLiteral("Backups/") + pageName + QStringLiteral(".lock"));
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QFileInfo(path).absolutePath();
    m_lock = std::make_unique<QLockFile>(path);
    // Only a lock whose process has ended is stale, however long it is held.
    m_lock->setStaleLockTime(0);
    const auto cannotLock = [&] {
        return Error(
            QStringLiteral("Cannot lock the page %1: the lock file %2 cannot be made there").arg(pageName, file));
    };
    const auto cannotUse = [&](const QString &problem) {
        return Error(QStringLiteral("Cannot lock the page %1: the lock file %2 cannot be used: %3")
                         .arg(pageName, file, problem));
    };
    // QLockFile reads a lock file that stands there, through a link, and
    // would wait for ever on a named pipe: only a regular file is one.
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw cannotUse(problem);
    // A single attempt without waiting; the folder is made first because the lock file lives in
    // Backups.
    if (QDir().mkpath(folder) && m_lock->tryLock(0))
        return;
    // Where no lock file can be made (a full disk, a folder that is
    // read-only), nobody holds one, and the page cannot be written either:
    // the command goes on and fails at its own write, with the system's
    // reason.
    if (!QFileInfo::exists(folder) || m_lock->error() != QLockFile::LockFailedError) {
        note(QStringLiteral("Warning: ") + cannotLock().message() + QStringLiteral("; going on without it"));
        // With no lock held, the destructor has nothing to release.
        m_lock.reset();
        return;
    }
    qint64 pid = 0;
    QString host;
    QString program;
    // Reading the holder's process, host and program can fail when the lock file cannot be read or
    // has just gone away.
    const bool told = m_lock->getLockInfo(&pid, &host, &program);
    // A lock file that cannot be read (its permissions) would be waited for
    // without end: nobody could tell when it is free.
    if (!told) {
        QFile probe;
        // Only a lock file that is still there and cannot be opened is an error; one that vanished
        // meanwhile is left to the wait below.
        if (const QString problem = openRegularFile(probe, path); !problem.isEmpty() && entryExists(path))
            throw cannotUse(problem);
    }
    // A process on another host cannot be seen from here: its lock would
    // be waited for without end.
    if (told && !host.isEmpty() && host != QSysInfo::machineHostName())
        throw Error(QStringLiteral("The page %1 is in use by %2 (process %3 on %4). If it has ended, delete the lock "
                                   "file %5")
                        .arg(pageName, program.isEmpty() ? QStringLiteral("another program") : program,
                             QString::number(pid), host, file));
    note(told
             ? QStringLiteral("Waiting for %1 (process %2), which is working on the page %3")
                   .arg(program.isEmpty() ? QStringLiteral("another program") : program, QString::number(pid), pageName)
             : QStringLiteral("Waiting for the program that holds the lock file %1").arg(file));
    // Each try waits up to 100 ms; between tries events are handled so the window stays live, and
    // cancelled() is checked, so a stop is honoured within about a tenth of a second.
    while (!m_lock->tryLock(100)) {
        // Any failure other than "held by someone else" will not go away by waiting.
        if (m_lock->error() != QLockFile::LockFailedError)
            throw cannotLock();
        QCoreApplication::processEvents();
        if (cancelled())
            throw Error(QStringLiteral("Stopped while waiting for another Wrenfold to finish its work on the page %1")
                            .arg(pageName));
    }
}

// Destroying the QLockFile releases the lock when one is held.
PageLock::~PageLock() = default;

} // namespace wf
