#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace wf {

class FtpClient;
class SessionLog;
struct RemoteFileInfo;

// What the server held of a page when a Setup last fetched or sent it.
struct FetchRecord
{
    qint64 size = -1;   // -1: the server did not tell
    QDateTime modified; // UTC; invalid when the server did not tell
    QByteArray sha256;  // hex

    bool operator==(const FetchRecord &) const = default;
};

// What Wrenfold last wrote to the local page, and for which Setup: Setups
// with the same Filename share the one local page.
struct LocalWrite
{
    QString setupName;
    QByteArray sha256; // hex; empty when it was not taken (Change File)
    qint64 size = -1;
    qint64 time = 0; // the file's time of change, in the file system's own units
};

// The record of one Setup's page, and the one question asked before the
// live page is replaced: may this Setup replace it with the local page?
//
// It keeps, beside the backups (in "Backups/", written whole, never
// through a link):
// - per Setup and page, what the server held when this Setup last fetched
//   or sent the page ("Backups/" + page + "." + Setup + ".fetched");
// - per page, what was last written to the local page, and for which Setup
//   ("Backups/" + page + ".written"): Get File, Change File and a restore
//   write the local page, each while holding the PageLock.
//
// | event                    | server record       | local record          |
// |--------------------------|---------------------|-----------------------|
// | Get File                 | what was fetched    | this Setup, its hash  |
// | Change File              | -                   | this Setup            |
// | Restore (local copy)     | -                   | this Setup, its hash  |
// | Send File, Restore sent  | what was sent       | -                     |
//
// A record that is missing or cannot be read means "unknown", never "the
// same": the window asks, the command line refuses without --force.
class PageRecord
{
public:
    // `programFolder` ends with a separator; `pageName` is the Setup's
    // Filename, already found sound (see pageNameProblem()).
    PageRecord(const QString &programFolder, const QString &setupName, const QString &pageName);

    // Get File wrote the local page with the bytes the server held
    // (`sha256`, hex). Throws wf::Error when a record cannot be written.
    void fetched(const RemoteFileInfo &server, const QByteArray &sha256) const;
    // Change File (no hash) or a restore wrote the local page.
    void wrote(const QByteArray &sha256 = QByteArray()) const;
    // The local page, whose hash is `sha256`, now stands on the server.
    void sent(const RemoteFileInfo &server, const QByteArray &sha256) const;

    // What the server held when this Setup last fetched or sent the page;
    // nothing when there is no record. Throws wf::Error when there is one
    // that cannot be read.
    std::optional<FetchRecord> server() const;
    // What was last written to the local page; the same rules.
    std::optional<LocalWrite> local() const;

    // One reason not to replace the live page, and the question that
    // leaves it to the user.
    struct Doubt
    {
        QString reason;   // a sentence without its full stop
        QString question; // ends with "?"
    };
    // Why the local page may not be this Setup's: written for another Setup
    // with the same Filename, by another program, or not known. Nothing
    // when its bytes are what this Setup last wrote there (its size and
    // time as written, or else its SHA-256), or when there is no local page.
    // `action` is the verb of the question ("Send", "Replace").
    std::optional<Doubt> localDoubt(const QString &action) const;
    // Only whether the local page was last written for another Setup (or
    // its record cannot be read): before Change File, which may well merge
    // into a page the user edited, or put in the folder, by hand.
    std::optional<Doubt> otherSetupDoubt(const QString &action) const;
    // Why the page on the server may not be the one this Setup last fetched
    // or sent: "unchanged" means the same SHA-256, asked of the server where
    // it offers a hash; size and time may show a change, and stand for
    // sameness only where the server tells its time but no hash; from a
    // server that tells neither, the page is fetched again and hashed. The
    // comparison used is told in `log`. Nothing when the server holds no
    // such page (nothing there is lost). Throws wf::Error when the server
    // cannot be asked.
    std::optional<Doubt> serverDoubt(FtpClient &ftp, SessionLog &log) const;
    // Both: may this Setup replace the live page with the local page? Every
    // doubt, in that order; none means yes.
    QList<Doubt> mayReplace(FtpClient &ftp, SessionLog &log) const;

private:
    // Reads the local record into `last`: a doubt when it cannot be read, or
    // names another Setup.
    std::optional<Doubt> readLocal(const QString &action, std::optional<LocalWrite> &last) const;
    QString localPath() const;
    QString serverRecordPath() const;
    QString localRecordPath() const;

    QString m_programFolder;
    QString m_setupName;
    QString m_pageName;
};

// Keeps two Wrenfolds (two Setups with the same Filename, say, in two
// scheduled runs) from working on one local page at the same moment: while
// a PageLock lives, "Backups/" + page + ".lock" names the process that
// holds it. Another process on this machine that holds it is waited for:
// `note` gets a sentence once, then events are processed while it waits,
// until the lock is free or `cancelled` says so (wf::Error). One held on
// another host is refused at once (wf::Error). Where no lock file can be
// made (a full disk, a read-only folder), `note` gets a warning and the
// command goes on: it cannot write the page there either. Throws wf::Error
// when Backups, or a folder below it, is a symbolic link, and when the lock
// file is anything but a regular file (a link, a named pipe, a folder) or
// cannot be read.
class PageLock
{
public:
    PageLock(const QString &programFolder, const QString &pageName, const std::function<void(const QString &)> &note,
             const std::function<bool()> &cancelled);
    ~PageLock();
    PageLock(const PageLock &) = delete;
    PageLock &operator=(const PageLock &) = delete;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace wf
