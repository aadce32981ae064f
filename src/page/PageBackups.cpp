#include "page/PageBackups.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace wf {

namespace {

// Sorts as it reads and holds no character a file system refuses.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
// A backup's number has at least this many digits, so that a folder
// listing sorted by name shows them in order.
constexpr int kSequenceDigits = 6;
const QString kStampPattern = QStringLiteral("\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}");

// A backup not yet synced: its own name, then the boot id of the system that
// wrote it and the SHA-256 of its bytes.
const QString kUnsynced = QStringLiteral(".unsynced.");

QString unsyncedName(const QString &path, const QByteArray &bootId, const QByteArray &sha256)
{
    return path + kUnsynced + QString::fromLatin1(bootId) + QLatin1Char('.') + QString::fromLatin1(sha256);
}

// The boot id of the running system: a file this run of it wrote holds its
// bytes, in memory if not yet on disk; one an earlier run wrote may have
// lost what was not written out when it stopped. Empty where the system
// tells none.
QByteArray bootId()
{
    return QSysInfo::bootUniqueId();
}

} // namespace

PageBackups::PageBackups(const QString &programFolder, const QString &setupName)
    : m_programFolder(programFolder), m_setupName(setupName), m_folder(programFolder + QStringLiteral("Backups/"))
{}

QString PageBackups::backupPath(const QString &pageName, qint64 sequence, const QDateTime &when) const
{
    // Neither "Backups", a subfolder of it nor the copy may be a link that
    // leads the copy elsewhere.
    if (const QString problem = pageNameProblem(pageName); !problem.isEmpty())
        throw Error(problem);
    const QString number = QStringLiteral("%1").arg(sequence, kSequenceDigits, 10, QLatin1Char('0'));
    const QString path = pathInFolder(m_programFolder, QStringLiteral("Backups/") + pageName + QLatin1Char('.') +
                                                           m_setupName + QLatin1Char('.') + number + QLatin1Char('.') +
                                                           when.toUTC().toString(kStampFormat) + QLatin1Char('Z'));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    return path;
}

void PageBackups::keepNewest(const QString &pageName) const
{
    QList<PageBackup> backups = list(pageName);
    // Those that name no Setup may be another Setup's: they stay.
    backups.removeIf([](const PageBackup &backup) { return backup.sequence == 0; });
    // Anything but a regular file is none of Wrenfold's making: it stays.
    for (qsizetype i = kKept; i < backups.size(); ++i) {
        if (fileKindProblem(backups.at(i).path).isEmpty())
            QFile::remove(backups.at(i).path);
    }
}

PageBackups::Pending::Pending(const QString &pageName, const QString &path) : m_pageName(pageName), m_path(path)
{}

PageBackups::Pending::~Pending() = default;

QIODevice *PageBackups::Pending::file() const
{
    if (m_unnamed)
        return &m_unnamed->file();
    return m_file.get();
}

std::unique_ptr<PageBackups::Pending> PageBackups::begin(const QString &pageName, const QDateTime &when) const
{
    qint64 last = 0;
    for (const PageBackup &backup : list(pageName))
        last = std::max(last, backup.sequence);
    const QString path = backupPath(pageName, last + 1, when);
    const auto cannotWrite = [&](const QString &reason) {
        return CopyError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason), reason);
    };
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw cannotWrite(problem);
    std::unique_ptr<Pending> pending(new Pending(pageName, path));
    auto unnamed = std::make_unique<UnnamedFile>();
    try {
        if (unnamed->open(QFileInfo(path).absolutePath())) {
            pending->m_unnamed = std::move(unnamed);
            return pending;
        }
    } catch (const Error &e) {
        throw cannotWrite(e.message());
    }
    pending->m_file = std::make_unique<QSaveFile>(path);
    // Unbuffered: a write the system refuses is seen when it happens.
    if (!pending->m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotWrite(pending->m_file->errorString());
    return pending;
}

QString PageBackups::finish(Pending &pending, const QByteArray &sha256) const
{
    const auto cannotWrite = [&](const QString &reason) {
        return CopyError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(pending.m_path), reason),
                         reason);
    };
    if (pending.m_file) {
        if (!pending.m_file->commit())
            throw cannotWrite(pending.m_file->errorString());
    } else {
        UnnamedFile &file = *pending.m_unnamed;
        const QByteArray boot = bootId();
        bool named = false;
        if (!boot.isEmpty() && !sha256.isEmpty()) {
            try {
                file.name(unsyncedName(pending.m_path, boot, sha256));
                named = true;
            } catch (const Error &) {
                // A name too long for the file system, say: synced now.
            }
        }
        try {
            if (!named) {
                file.sync();
                file.name(pending.m_path);
            }
        } catch (const Error &e) {
            throw cannotWrite(e.message());
        }
        pending.m_unnamed.reset();
    }
    keepNewest(pending.m_pageName);
    return pending.m_path;
}

std::optional<PageBackups::Problem> PageBackups::check(const PageBackup &backup) const
{
    if (!backup.unsynced)
        return std::nullopt;
    const QByteArray boot = bootId();
    if (!boot.isEmpty() && backup.bootId == boot)
        return std::nullopt;
    QString reason;
    const std::optional<QByteArray> hash = sha256OfPath(backup.path, reason);
    if (!hash)
        return Problem{QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(backup.path), reason), true};
    if (*hash != backup.sha256)
        return Problem{QStringLiteral("The backup fetched on %1 was lost: the system stopped before it was written "
                                      "out whole")
                           .arg(backup.fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                       false};
    return std::nullopt;
}

QList<PageBackups::Problem> PageBackups::settle(const QString &pageName) const
{
    QList<PageBackup> backups;
    try {
        backups = list(pageName);
    } catch (const Error &) {
        return {}; // a link on the way (see list()): nothing is settled there
    }
    QList<Problem> problems;
    bool named = false;
    for (const PageBackup &backup : backups) {
        if (!backup.unsynced)
            continue;
        if (const std::optional<Problem> problem = settleOne(backup, pageName))
            problems.append(*problem);
        else
            named = true;
    }
    if (named)
        keepNewest(pageName);
    return problems;
}

QString PageBackups::syncedPath(const PageBackup &backup)
{
    if (!backup.unsynced)
        return backup.path;
    return backup.path.chopped(kUnsynced.size() + backup.bootId.size() + 1 + backup.sha256.size());
}

std::optional<PageBackups::Problem> PageBackups::settleOne(const PageBackup &backup, const QString &pageName) const
{
    // A link or a special file in its place is none of Wrenfold's: it stays
    // as it is.
    if (!fileKindProblem(backup.path).isEmpty())
        return std::nullopt;
    if (std::optional<Problem> problem = check(backup)) {
        if (!problem->failed) {
            QFile::remove(backup.path);
            problem->message =
                QStringLiteral("The backup of %1 fetched on %2 was lost: the system stopped before "
                               "it was written out whole, and what was left of it is deleted")
                    .arg(pageName, backup.fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        return problem;
    }
    const QString path = syncedPath(backup);
    const auto cannotWrite = [&](const QString &reason) {
        return Problem{QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason), true};
    };
    QFile file;
    if (const QString problem = openRegularFile(file, backup.path); !problem.isEmpty()) {
        // Settled meanwhile by another run of Wrenfold.
        if (!entryExists(backup.path))
            return std::nullopt;
        return cannotWrite(problem);
    }
    try {
        syncFileData(file);
    } catch (const Error &e) {
        return cannotWrite(e.message());
    }
    file.close();
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        return cannotWrite(problem);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(backup.path.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error && QFileInfo::exists(backup.path))
        return cannotWrite(QString::fromLocal8Bit(error.message()));
    return std::nullopt;
}

QList<PageBackup> PageBackups::list(const QString &pageName) const
{
    // Not through a link planted as Backups or a folder below it: a restore
    // would send what it leads to, and settling would rename there.
    if (const QString problem = pageNameProblem(pageName); !problem.isEmpty())
        throw Error(problem);
    pathInFolder(m_programFolder, QStringLiteral("Backups/") + pageName);
    const QFileInfo base(m_folder + pageName);
    const QString page = QRegularExpression::escape(base.fileName());
    const QString unsynced = QStringLiteral("(?:") + QRegularExpression::escape(kUnsynced) +
                             QStringLiteral("([0-9A-Za-z-]+)\\.([0-9a-f]{64}))?");
    // This Setup's, numbered, with the time in UTC; and the older ones that
    // name no Setup, with the local time.
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        page + QStringLiteral("\\.") + QRegularExpression::escape(m_setupName) + QStringLiteral("\\.(\\d+)\\.(") +
        kStampPattern + QStringLiteral(")Z") + unsynced));
    const QRegularExpression older(QRegularExpression::anchoredPattern(page + QStringLiteral("\\.()(") + kStampPattern +
                                                                       QStringLiteral(")") + unsynced));
    QList<PageBackup> backups;
    // Whatever bears a backup's name, also a named pipe, a folder or a link:
    // a restore of it then refuses it by name instead of passing it over.
    const QFileInfoList files =
        QDir(base.absolutePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        QRegularExpressionMatch match = own.match(file.fileName());
        const bool numbered = match.hasMatch();
        if (!numbered) {
            match = older.match(file.fileName());
            if (!match.hasMatch())
                continue;
        }
        QDateTime fetched = QDateTime::fromString(match.captured(2), kStampFormat);
        if (!fetched.isValid())
            continue;
        if (numbered)
            fetched.setTimeZone(QTimeZone::utc());
        backups.append({file.filePath(), fetched, file.size(), numbered ? match.captured(1).toLongLong() : 0,
                        match.hasCaptured(3), match.captured(3).toLatin1(), match.captured(4).toLatin1()});
    }
    const auto newer = [](const PageBackup &a, const PageBackup &b) {
        if (a.sequence != b.sequence)
            return a.sequence > b.sequence;
        if (a.sequence == 0 && a.fetched != b.fetched)
            return a.fetched > b.fetched;
        return a.unsynced > b.unsynced;
    };
    std::sort(backups.begin(), backups.end(), newer);
    // Of two with the same number (or, among the older ones, of the same
    // second) the unsynced one counts: it replaces the other.
    backups.erase(std::unique(backups.begin(), backups.end(),
                              [](const PageBackup &a, const PageBackup &b) {
                                  return a.sequence == b.sequence && (a.sequence != 0 || a.fetched == b.fetched);
                              }),
                  backups.end());
    return backups;
}

} // namespace wf
