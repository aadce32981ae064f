#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;
class QSaveFile;

namespace wf {

class UnnamedFile;

// One kept copy of the web page.
struct PageBackup
{
    QString path;
    // When it was fetched, as the copy's name tells it: in UTC, or in local
    // time for a copy kept before backups were numbered.
    QDateTime fetched;
    qint64 size = 0;
    // Its number among the Setup's backups of the page, which only grows;
    // 0 for a copy kept before backups were numbered and named after their
    // Setup, which any Setup with this Filename may have fetched.
    qint64 sequence = 0;
    // Written by Get File and not yet synced (see PageBackups::Pending),
    // with the boot id of the system that wrote it and the hex SHA-256 of
    // the bytes written, as its name tells them.
    bool unsynced = false;
    QByteArray bootId;
    QByteArray sha256;
};

// The copies of the web page that Get File keeps, so that every page sent
// can be restored: ProgramFolder + "Backups/" + Filename + "." + the Setup
// that fetched it + "." + its number + "." + the date and time of the fetch
// in UTC ("Files.html.Shop.000021.2025-03-07_13-05-09Z"). They are ordered
// by their number, which only grows, so that a clock that goes back (another
// time zone, a clock set anew) cannot make the newest look old. The newest
// kKept of each Setup's page stay; older ones are deleted.
//
// Copies kept before backups were numbered ("Files.html.2025-03-07_14-05-09",
// local time) name no Setup: they are listed for every Setup with that
// Filename, after its own, and never deleted here.
class PageBackups
{
public:
    static constexpr int kKept = 20;

    // `programFolder` ends with a separator; `setupName` is the Setup in force.
    PageBackups(const QString &programFolder, const QString &setupName);

    // The backup of `pageName` fetched at `when`, written while the page
    // arrives, so that it need not be copied after: begin() opens it (a file
    // without a name beside the others, where the system can make one; else
    // under a temporary name), the download writes to file(), and finish()
    // names it. A backup not finished leaves nothing behind. Both throw
    // wf::Error when the backup cannot be written; finish() returns its path.
    //
    // The backup is not waited for until the disk holds it: Get File ends
    // with the page itself on disk and still on the server, and the backup
    // is the only copy of that page only once a send replaces it there.
    // finish() names it "unsynced" (its name + ".unsynced." + the system's
    // boot id + "." + its SHA-256) and leaves its writing out to the
    // system; settle() syncs it and gives it its own name, and Send File
    // and Restore settle the page's backups before they replace the page on
    // the server.
    // Where there is no boot id or no hash, or no file without a name, the
    // backup is synced and named at once. A second backup within the same
    // second replaces the first; beyond the newest kKept, the oldest are
    // deleted (a backup that cannot be deleted simply stays).
    class Pending
    {
    public:
        ~Pending();
        QIODevice *file() const;
        // The name the backup gets (it may be written without one till then).
        const QString &path() const { return m_path; }

    private:
        friend class PageBackups;
        Pending(const QString &pageName, const QString &path);
        QString m_pageName;
        QString m_path;
        std::unique_ptr<UnnamedFile> m_unnamed;
        std::unique_ptr<QSaveFile> m_file;
    };
    std::unique_ptr<Pending> begin(const QString &pageName, const QDateTime &when) const;
    // `sha256`: the hex SHA-256 of the bytes written.
    QString finish(Pending &pending, const QByteArray &sha256) const;

    // What went wrong with an unsynced backup, in words ("The backup of
    // Files.html fetched on ... was lost ...").
    struct Problem
    {
        QString message;
        bool failed = false; // the system refused a read or a write (not a loss found)
    };
    // Whether an unsynced `backup` holds the bytes it was written with: one
    // this run of the system wrote does, in memory if not yet on disk; one
    // an earlier run wrote (a crash or a restart since) is read again.
    // Nothing when it does, or is synced; reads only.
    std::optional<Problem> check(const PageBackup &backup) const;
    // Syncs the unsynced backups of `pageName` and gives them their own
    // names; one that is lost (see check()) is deleted. What went wrong.
    QList<Problem> settle(const QString &pageName) const;
    // The path `backup` has once synced (its own for a synced one).
    static QString syncedPath(const PageBackup &backup);

    // The backups of `pageName` that this Setup fetched, newest first, the
    // unsynced ones among them, then the older ones that name no Setup.
    // Throws wf::Error when Backups, or a folder below it on the way, is a
    // symbolic link.
    QList<PageBackup> list(const QString &pageName) const;

private:
    // Where the backup number `sequence` of `pageName` fetched at `when`
    // goes; makes its folder.
    QString backupPath(const QString &pageName, qint64 sequence, const QDateTime &when) const;
    void keepNewest(const QString &pageName) const;
    std::optional<Problem> settleOne(const PageBackup &backup, const QString &pageName) const;

    QString m_programFolder;
    QString m_setupName;
    QString m_folder;
};

} // namespace wf
