#include "page/PageBackups.h"

#include "model/Error.h"
#include "model/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace wf {

namespace {

// Sorts as it reads and holds no character a file system refuses.
const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");
const QString kStampPattern = QStringLiteral("\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}");

} // namespace

PageBackups::PageBackups(const QString &programFolder) : m_folder(programFolder + QStringLiteral("Backups/")) {}

QString PageBackups::keep(const QString &pageName, const QString &localPage, const QDateTime &when) const
{
    const QString path = m_folder + pageName + QLatin1Char('.') + when.toString(kStampFormat);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    // Copied file to file: a page of any size is kept without being read
    // into memory.
    copyWholeFile(localPage, path);
    const QList<PageBackup> backups = list(pageName);
    for (qsizetype i = kKept; i < backups.size(); ++i)
        QFile::remove(backups.at(i).path);
    return path;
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
