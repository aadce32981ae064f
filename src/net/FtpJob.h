#pragma once

#include "net/CurlHandle.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <memory>

class QIODevice;

namespace wf {

class CurlHandle;
class FtpClient;
class CopyAndHash;
class SyncAhead;
class Sha256;

// One request on an FtpClient's connection: a command without data (log-on,
// change of directory, rename, delete, log-off), a question about one file
// (its size and modification time), a name listing, a check that a directory
// can be listed, a download or an upload.
// FtpClient builds the job on its own thread, run() performs it on a worker
// thread, and FtpClient reads the outcome after the worker has ended.
//
// While it runs, the job posts the client's events (trail lines, directory
// entries, the start and progress of a transfer) to the client's thread, in
// the order in which they happen. The client's password command is dropped
// here, on the worker, and never becomes an event.
class FtpJob
{
public:
    // DirectoryCheck lists a directory and drops the names: how a server
    // without a change of directory (SFTP) shows that a directory is there.
    enum class Kind { Command, Listing, DirectoryCheck, Download, Upload, Info };

    // `client` receives the events and must outlive the job. `url` names the
    // directory (ending in "/") or the file the request is about.
    FtpJob(FtpClient *client, Kind kind, const QByteArray &url);

    ~FtpJob();
    FtpJob(const FtpJob &) = delete;
    FtpJob &operator=(const FtpJob &) = delete;

    // Download: the bytes received are written to `device`. Upload: the bytes
    // sent are read from `device`, `size` of them. The device is not owned,
    // must be open for the whole run, and `path` names it in error texts.
    void setLocalFile(QIODevice *device, const QString &path, qint64 size = -1);
    // `hash` (not owned) is fed every byte written to the local file (a
    // download) or read from it (an upload), so that the SHA-256 of what was
    // transferred is known without reading the file again.
    void setHash(Sha256 *hash) { m_hash = hash; }
    // Download: every byte written to the local file is also written to
    // `copy` (open; not owned), which `copyPath` names in copyError(). A
    // copy that cannot be written is given up, with copyError() saying why,
    // and the download goes on.
    void setCopy(QIODevice *copy, const QString &copyPath)
    {
        m_copy = copy;
        m_copyPath = copyPath;
    }
    const QString &copyError() const { return m_copyError; }
    // Text that must never leave the job (the password): where it stands as
    // a word of its own in the server's reply to the password command, a
    // note, a refusal or an error detail (a server that repeats the password
    // it refuses), it is replaced by eight asterisks (see maskSecret()). The
    // password command itself is dropped; the other replies are shown as the
    // server wrote them.
    void setSecret(const QByteArray &secret) { m_secret = secret; }
    // Closes the connection once the request is done; libcurl then says QUIT.
    void setCloseConnection(bool close) { m_closeConnection = close; }
    // Sends NOOP before anything else. libcurl measures the wait for a reply
    // from the last command it sent, so a request that sends no command of
    // its own (the log-off, a rename) on a connection idle for longer than
    // the silence time-out would fail at once; the NOOP starts the clock anew.
    void setLeadingNoop(bool noop) { m_leadingNoop = noop; }
    // Where the request works, for the words of a failure: the folder
    // (empty: the log-on folder) and the remote file, if any.
    void setPlace(const QString &folder, const QString &file = QString())
    {
        m_folder = folder;
        m_file = file;
    }
    const QString &folder() const { return m_folder; }
    const QString &file() const { return m_file; }
    // Commands sent as they are, in order, once the request has reached its
    // directory. A reply of 400 or above stops them and fails the request.
    // Each must be a single line.
    void setCommands(const QList<QByteArray> &commands);
    // Download over FTP: asks the server for the size of `name` (SIZE, the
    // last part of the remote path) just before it sends the file, and reads
    // the data connection to its end whatever that size. libcurl, left to
    // itself, stops at the size told, so that a server whose SIZE is smaller
    // than the file would cut it off unseen. When the server told a size and
    // another number of bytes arrived, the request fails (localError() says
    // so); remoteSize() is the size it told.
    void setSizeCheck(const QByteArray &name);
    // Listing: leaves out the entries "." and "..", which an SFTP server
    // lists and an FTP name listing does not.
    void setSkipDotEntries(bool skip) { m_skipDotEntries = skip; }

    // Any thread: asks run() to give up as soon as libcurl next reports
    // progress (at least once a second, also while nothing arrives).
    void cancel() { m_cancelled = true; }

    // Worker thread: sets the request's options on `handle`, performs it and
    // leaves no pointer to this job in the handle. Never throws.
    void run(CurlHandle &handle);

    Kind kind() const { return m_kind; }

    // The outcome, read once run() has returned: 0 when the request
    // succeeded, else the libcurl error code and a description for the user.
    int code() const { return m_code; }
    QString description() const;
    // What libcurl said about the failure in its own words; may be empty.
    const QString &detail() const { return m_detail; }
    // A failure of the job's own (a local file, a listing too long); empty
    // when libcurl's code tells it.
    const QString &localError() const { return m_localError; }
    // The server's last refusal (a reply of 400 or above, password hidden)
    // and the command it answered; empty when there was none.
    const QString &refusal() const { return m_refusal; }
    const QString &refusedCommand() const { return m_refusedCommand; }

    // Whether the data of a transfer began to flow (transferStarted() posted),
    // the byte count of the last progress event posted (-1: none), and the
    // bytes the transfer moved in all.
    bool transferStarted() const { return m_started; }
    qint64 reportedBytes() const { return m_reported; }
    qint64 transferredBytes() const { return m_transferred; }

    // The server's replies, one line each, as they came and as the trail
    // shows them (the password hidden in the reply to the password command).
    const QList<QByteArray> &replies() const { return m_replies; }

    // Info and Download: the file's size in bytes and its modification time
    // in seconds since 1970 (UTC), each -1 when the server did not tell.
    qint64 remoteSize() const { return m_remoteSize; }
    qint64 remoteTime() const { return m_remoteTime; }

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *job);
    static size_t onRead(char *buffer, size_t size, size_t count, void *job);
    static int onProgress(void *job, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow);
    static int onDebug(CURL *curl, curl_infotype type, char *data, size_t size, void *job);

    void attach(CurlHandle &handle);
    void detach(CurlHandle &handle);
    // Queues `send(client)` to run on the client's thread after the events posted before it.
    template<typename Send>
    void post(Send send);
    void startTransfer();
    // Posts the running count of a transfer, and the size of the whole file
    // (-1: not known), unless a count as high was posted before.
    void postCount(qint64 bytes, qint64 total);
    // The size of the file being moved: the local file's for an upload, what
    // the server told (`reported` by libcurl, or the reply to SIZE; 0 or
    // less: nothing) for a download.
    qint64 knownTotal(qint64 reported) const;
    // After a download: false, with m_localError saying why, when the
    // server's SIZE disagrees with the bytes that arrived.
    bool sizeAsTold();
    // Whether a note of libcurl's goes to the status list; follows the
    // notes so as to leave out the opening of data connections.
    bool keepNote(const QByteArray &note);
    // Received bytes are gathered and written 256 KiB at a time, then
    // the rest once the transfer has completed; false when the system
    // refused a write (m_localError says why).
    bool writeLocal(const char *data, size_t size);
    bool flushLocal();
    // Whether the syncs taken while the file was written all succeeded
    // (false when one failed: m_localError says why); waits for the last.
    bool syncedAhead();
    // An upload's next bytes, at most `size`, into `buffer`: their count, 0
    // at the file's end, -1 when the system refused the read.
    qint64 readLocal(char *buffer, qint64 size);
    // False when the listing must be refused (m_localError says why).
    bool takeListing(const char *data, size_t size);
    void postEntry(const QByteArray &line);
    void postTrail(int direction, const char *data, size_t size);
    QByteArray withoutSecret(QByteArray text) const;

    FtpClient *m_client;
    Kind m_kind;
    QByteArray m_url;
    QByteArray m_secret;
    bool m_closeConnection = false;
    CurlStringList m_commands;
    CurlStringList m_noop; // NOOP when setLeadingNoop()
    bool m_leadingNoop = false;
    bool m_skipDotEntries = false;
    CurlStringList m_sizeCommand; // SIZE before a download's RETR, when setSizeCheck()
    qint64 m_sizeTold = -1;       // the server's reply to it, -1: none

    QIODevice *m_device = nullptr;
    Sha256 *m_hash = nullptr;
    QIODevice *m_copy = nullptr;
    QString m_copyPath;
    QString m_copyError;
    // A transfer's hash (and a download's copy), on a thread of their own.
    std::unique_ptr<CopyAndHash> m_side;
    // A download's syncs on the way.
    std::unique_ptr<SyncAhead> m_syncAhead;
    // A download's bytes not yet written, or an upload's block being sent
    // (from m_pendingAt on).
    QByteArray m_pending;
    qsizetype m_pendingAt = 0;
    qint64 m_written = 0;       // bytes written to the local file
    qint64 m_writebackFrom = 0; // where the last writeback asked for ended
    QString m_path;
    qint64 m_size = -1;

    QByteArray m_partialLine;
    qsizetype m_listedNames = 0;
    QElapsedTimer m_sinceProgress;
    bool m_started = false;
    bool m_dataConnecting = false;
    qint64 m_reported = -1;
    qint64 m_moved = 0;  // bytes read for an upload or received for a download
    qint64 m_total = -1; // the file's size, -1 while not known
    qint64 m_transferred = 0;
    qint64 m_remoteSize = -1;
    qint64 m_remoteTime = -1;

    std::atomic<bool> m_cancelled = false;
    int m_code = 0;
    QString m_detail;
    QString m_folder;
    QString m_file;
    QByteArray m_lastCommand;
    QString m_refusal;
    QString m_refusedCommand;
    QString m_localError;
    QList<QByteArray> m_replies;
};

// `text` with every occurrence of `secret` that stands as a word of its own
// (no letter, digit or "_" right before or after it) replaced by eight
// asterisks. A password of one letter thus hides in "'e'" but not inside
// "incorrect", and the text around a password never gives it away.
QByteArray maskSecret(QByteArray text, const QByteArray &secret);

} // namespace wf
