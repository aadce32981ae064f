#include "page/PageBackups.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/FolderPaths.h"
#include "base/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace wf {

namespace {

// Sorts as it reads and holds no character a file system refuses.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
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

PageBackups::PageBackups(const QString &programFolder)
    : m_programFolder(programFolder), m_folder(programFolder + QStringLiteral("Backups/"))
{}

QString PageBackups::backupPath(const QString &pageName, const QDateTime &when) const
{
    // Neither "Backups", a subfolder of it nor the copy may be a link that
    // leads the copy elsewhere.
    const QString path = pagePathIn(m_programFolder, QStringLiteral("Backups/") + pageName + QLatin1Char('.') +
                                                         when.toString(kStampFormat));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    return path;
}

void PageBackups::keepNewest(const QString &pageName) const
{
    const QList<PageBackup> backups = list(pageName);
    for (qsizetype i = kKept; i < backups.size(); ++i)
        QFile::remove(backups.at(i).path);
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
    const QString path = backupPath(pageName, when);
    const auto cannotWrite = [&](const QString &reason) {
        return CopyError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason), reason);
    };
    if (const QString link = linkProblem(path); !link.isEmpty())
        throw cannotWrite(link);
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
                           .arg(backup.fetched.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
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
    // A link in its place is none of Wrenfold's: it stays as it is.
    if (!linkProblem(backup.path).isEmpty())
        return std::nullopt;
    if (std::optional<Problem> problem = check(backup)) {
        if (!problem->failed) {
            QFile::remove(backup.path);
            problem->message = QStringLiteral("The backup of %1 fetched on %2 was lost: the system stopped before "
                                              "it was written out whole, and what was left of it is deleted")
                                   .arg(pageName, backup.fetched.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        return problem;
    }
    const QString path = syncedPath(backup);
    const auto cannotWrite = [&](const QString &reason) {
        return Problem{QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason), true};
    };
    QFile file(backup.path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Settled meanwhile by another run of Wrenfold.
        if (!QFileInfo::exists(backup.path))
            return std::nullopt;
        return cannotWrite(file.errorString());
    }
    try {
        syncFileData(file);
    } catch (const Error &e) {
        return cannotWrite(e.message());
    }
    file.close();
    if (const QString link = linkProblem(path); !link.isEmpty())
        return cannotWrite(link);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(backup.path.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error && QFileInfo::exists(backup.path))
        return cannotWrite(QString::fromLocal8Bit(error.message()));
    return std::nullopt;
}

namespace {

QString recordName(const QString &setupName, const QString &pageName)
{
    return QStringLiteral("Backups/") + pageName + QLatin1Char('.') + setupName + QStringLiteral(".fetched");
}

} // namespace

std::optional<FetchRecord> PageBackups::fetchRecord(const QString &setupName, const QString &pageName) const
{
    QFile file;
    try {
        file.setFileName(pagePathIn(m_programFolder, recordName(setupName, pageName)));
    } catch (const Error &) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    FetchRecord record;
    // "size=", "modified=" and "sha256=" lines; a line of another kind is
    // skipped, so that a later version may add some.
    for (const QByteArray &line : file.read(4096).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "size")
            record.size = value.toLongLong();
        else if (key == "modified")
            record.modified = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        else if (key == "sha256")
            record.sha256 = value;
    }
    if (record.sha256.isEmpty())
        return std::nullopt;
    return record;
}

void PageBackups::keepFetchRecord(const QString &setupName, const QString &pageName, const FetchRecord &record) const
{
    const QString path = pagePathIn(m_programFolder, recordName(setupName, pageName));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    const QByteArray text = "size=" + QByteArray::number(record.size) +
                            "\nmodified=" + record.modified.toUTC().toString(Qt::ISODate).toLatin1() +
                            "\nsha256=" + record.sha256 + '\n';
    // Replaced whole, but not waited for: a crash that takes the record back
    // to the one before only makes the next send ask, as a page changed on
    // the server does.
    try {
        saveWholeFileWithoutWaiting(path, text);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
}

QList<PageBackup> PageBackups::list(const QString &pageName) const
{
    // Not through a link planted as Backups or a folder below it: a restore
    // would send what it leads to, and settling would rename there.
    pagePathIn(m_programFolder, QStringLiteral("Backups/") + pageName);
    const QFileInfo base(m_folder + pageName);
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(base.fileName()) + QStringLiteral("\\.(") + kStampPattern + QStringLiteral(")(?:") +
        QRegularExpression::escape(kUnsynced) + QStringLiteral("([0-9A-Za-z-]+)\\.([0-9a-f]{64}))?")));
    QList<PageBackup> backups;
    const QFileInfoList files = QDir(base.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = name.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const QDateTime fetched = QDateTime::fromString(match.captured(1), kStampFormat);
        if (!fetched.isValid())
            continue;
        backups.append({file.filePath(), fetched, file.size(), match.hasCaptured(2), match.captured(2).toLatin1(),
                        match.captured(3).toLatin1()});
    }
    std::sort(backups.begin(), backups.end(), [](const PageBackup &a, const PageBackup &b) {
        return a.fetched != b.fetched ? a.fetched > b.fetched : a.unsynced > b.unsynced;
    });
    // Of two of the same second the unsynced one counts: it replaces the other.
    backups.erase(std::unique(backups.begin(), backups.end(),
                              [](const PageBackup &a, const PageBackup &b) { return a.fetched == b.fetched; }),
                  backups.end());
    return backups;
}

} // namespace wf
