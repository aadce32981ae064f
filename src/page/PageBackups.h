#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;
class QSaveFile;

namespace wf {

// What Get File fetched of a page, kept so that a later send, in this run
// or any later one, can tell whether someone changed the page on the server
// since: the server's size and time of the page, and the SHA-256 of its bytes.
struct FetchRecord
{
    qint64 size = -1;   // -1: the server did not tell
    QDateTime modified; // UTC; invalid when the server did not tell
    QByteArray sha256;  // hex

    bool operator==(const FetchRecord &) const = default;
};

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

    // The backup of `pageName` fetched at `when`, written while the page
    // arrives, so that it need not be copied after: begin() opens it (under
    // a temporary name, beside the others), the download writes to file(),
    // and finish() syncs it, gives it its name and deletes all but the
    // newest kKept backups of that page (a backup that cannot be deleted
    // simply stays). A second backup within the same second replaces the
    // first; a backup not finished leaves nothing behind. Both throw
    // wf::Error when the backup cannot be written; finish() returns its path.
    class Pending
    {
    public:
        ~Pending();
        QIODevice *file() const;

    private:
        friend class PageBackups;
        Pending(const QString &pageName, const QString &path);
        QString m_pageName;
        QString m_path;
        std::unique_ptr<QSaveFile> m_file;
    };
    std::unique_ptr<Pending> begin(const QString &pageName, const QDateTime &when) const;
    QString finish(Pending &pending) const;

    // The backups of `pageName`, newest first.
    QList<PageBackup> list(const QString &pageName) const;

    // The record of the last fetch (or send) of `pageName` by the Setup
    // `setupName`: "Backups/" + pageName + "." + setupName + ".fetched".
    // Nothing when there is none or it cannot be read.
    std::optional<FetchRecord> fetchRecord(const QString &setupName, const QString &pageName) const;
    // Writes it; throws wf::Error when it cannot be written.
    void keepFetchRecord(const QString &setupName, const QString &pageName, const FetchRecord &record) const;

private:
    // Where the backup of `pageName` fetched at `when` goes; makes its folder.
    QString backupPath(const QString &pageName, const QDateTime &when) const;
    void keepNewest(const QString &pageName) const;

    QString m_programFolder;
    QString m_folder;
};

} // namespace wf
