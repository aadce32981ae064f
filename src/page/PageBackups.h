#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace wf {

// One kept copy of the web page.
struct PageBackup
{
    QString path;
    QDateTime fetched; // local time, as the copy's name tells it
    qint64 size = 0;
};

// The copies of the web page that Get File keeps, so that every page sent
// can be restored: ProgramFolder + "Backups/" + Filename + "." + the date and
// time of the fetch ("Files.html.2025-03-07_14-05-09"). The newest kKept of
// each page stay; older ones are deleted.
class PageBackups
{
public:
    static constexpr int kKept = 20;

    // `programFolder` ends with a separator.
    explicit PageBackups(const QString &programFolder);

    // Copies the file `localPage` as the backup of `pageName` fetched at
    // `when`, then deletes all but the newest kKept backups of that page. A
    // second backup within the same second replaces the first. Returns the
    // new copy's path. Throws wf::Error when the copy cannot be written; a
    // backup that cannot be deleted simply stays.
    QString keep(const QString &pageName, const QString &localPage, const QDateTime &when) const;

    // The backups of `pageName`, newest first.
    QList<PageBackup> list(const QString &pageName) const;

private:
    QString m_folder;
};

} // namespace wf
