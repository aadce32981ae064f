#include "page/PageBackups.h"

#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace wf {

namespace {

// Sorts as it reads and holds no character a file system refuses.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kStampPattern = QStringLiteral("\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}");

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

PageBackups::Pending::Pending(const QString &pageName, const QString &path)
    : m_pageName(pageName), m_path(path), m_file(std::make_unique<QSaveFile>(path))
{}

PageBackups::Pending::~Pending() = default;

QIODevice *PageBackups::Pending::file() const
{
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
    // Unbuffered: a write the system refuses is seen when it happens.
    if (!pending->m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotWrite(pending->m_file->errorString());
    return pending;
}

QString PageBackups::finish(Pending &pending) const
{
    if (!pending.m_file->commit())
        throw CopyError(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(pending.m_path), pending.m_file->errorString()),
                        pending.m_file->errorString());
    keepNewest(pending.m_pageName);
    return pending.m_path;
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
    const QFileInfo base(m_folder + pageName);
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(base.fileName()) + QStringLiteral("\\.(") + kStampPattern + QLatin1Char(')')));
    QList<PageBackup> backups;
    const QFileInfoList files = QDir(base.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = name.match(file.fileName());
        if (!match.hasMatch())
            continue;
        const QDateTime fetched = QDateTime::fromString(match.captured(1), kStampFormat);
        if (fetched.isValid())
            backups.append({file.filePath(), fetched, file.size()});
    }
    std::sort(backups.begin(), backups.end(),
              [](const PageBackup &a, const PageBackup &b) { return a.fetched > b.fetched; });
    return backups;
}

} // namespace wf
