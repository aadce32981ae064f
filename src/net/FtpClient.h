#pragma once

#include "net/NetworkTimeouts.h"
#include "net/ServerAddress.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QIODevice;

namespace wf {

class CurlHandle;
class FtpJob;
class PeerTrust;
struct PeerIdentity;

// What a log-on needs.
struct FtpLogOn
{
    // The Host field: "host" or "host:port" for plain FTP, "ftps://host[:port]"
    // (or "ftpes://") for FTP over TLS, "sftp://host[:port]" for SFTP; without a
    // port the transport's standard one (see ServerAddress).
    QString host;
    QString user;
    QString password;    // handed to the server only; never shown or logged
    bool passive = true; // true: the client opens the data connections; false: active mode

    // The password's bytes are cleared when the last copy goes. (Still an
    // aggregate: it is written as {host, user, password, passive}.)
    ~FtpLogOn();
};

// What the server tells about one file.
struct RemoteFileInfo
{
    bool exists = false;
    qint64 size = -1;   // in bytes; -1 when the server does not tell
    QDateTime modified; // UTC; invalid when the server does not tell

    bool operator==(const RemoteFileInfo &) const = default;
};

// What a download does beside writing the local file (see
// FtpClient::download()).
struct DownloadSide
{
    bool hash = false;         // take the SHA-256 of the bytes as they arrive
    QIODevice *copy = nullptr; // also write every byte here (open; not owned)
    QString copyPath;          // the copy's path, which copyError names
    QByteArray sha256;         // the hash, in hex, when `hash`
    // Why the copy stopped when it did ("Cannot write <file>: <reason>"); the
    // download itself goes on.
    QString copyError;
};

// How long a client waits on the network. The defaults suit real servers.
struct FtpTimeouts
{
    std::chrono::seconds connect = kConnectTimeout; // to open the control connection
    std::chrono::seconds silence = kSilenceTimeout; // for a reply, or for a transfer that moves no byte
};

// An FTP client with a control connection of its own, kept open from logOn()
// to logOff(), so that several clients can be logged on at the same time.
//
// Threads: create and call it on one thread, with a QCoreApplication (or
// QApplication) and a CurlGlobal alive. Each action returns only when it is
// done, but the network work runs on a worker thread while the calling thread
// keeps processing its events, so a window repaints and stays usable. The
// signals arrive on the calling thread in the order in which things happened,
// all of them before the action that raised them returns.
//
// Failures: an action that fails emits error() and then throws wf::Error,
// whose message holds the error code and its description. Asking for an action
// while another one runs on the same client throws "The FTP client is busy";
// asking for a listing or a transfer without a log-on throws "Not logged on".
// Neither of those two emits error().
//
// Secure transports: FTP over TLS protects the control and the data
// connections and fails when the server does not offer TLS. A certificate
// that the system's store verifies is accepted; any other certificate, and
// every SSH host key, is first fetched on a connection that ends before the
// log-on, and then goes to the PeerTrust (see setPeerTrust()). The log-on
// that follows is held to the identity that was trusted, during its
// handshake, before the user name and password are sent. A completed log-on
// ends with a trail() note from the client, "Transport: ...", that names the
// transport and how the server's identity was trusted.
//
// Limits: connecting gives up after 30 s; a server that does not answer, or a
// transfer that moves no byte, for 60 s fails the action (see FtpTimeouts).
// Idle time between actions is no limit: when the server drops a connection
// that sat idle, the next action logs on again by itself (a trail() note
// says so), and logOff() just ends the session.
// Transfers stream, so memory does not grow with a file's size.
//
// The password never appears in a signal, an error text or on any output;
// where a server's reply repeats it, asterisks stand in its place.
// The client must not be destroyed while an action runs (see isIdle()).
class FtpClient : public QObject
{
    Q_OBJECT

public:
    // The `direction` of a trail() line.
    enum TrailDirection { TrailClient = 0, TrailServer = 1, TrailInfo = 2 };

    explicit FtpClient(QObject *parent = nullptr);
    // A client still logged on closes its connection, which may wait briefly
    // for the server's reply.
    ~FtpClient() override;

    // Who decides about a server that no one vouches for. Not owned; it must
    // outlive the client, or be replaced before it goes. Without one, such a
    // server is refused.
    void setPeerTrust(PeerTrust *trust) { m_trust = trust; }

    // Connects to the host and logs on. The working directory is then the
    // directory the server puts the user in. A client that is logged on
    // already logs off first.
    void logOn(const FtpLogOn &account);

    // Makes `path` the working directory of the later listings and transfers,
    // once the server has accepted it. Empty means the root "/"; any other
    // value is used as typed: relative to the log-on directory unless it
    // begins with "/".
    void setWorkingDirectory(const QString &path);

    // Lists the names in the working directory, one dirEntry() per name
    // (without the "." and ".." that an SFTP server lists).
    void listDirectory();

    // Copies the file `remoteName` of the working directory to `localPath`.
    // The bytes go to a temporary file beside it that replaces the local file
    // only when the transfer has completed: after a failure the local file is
    // as it was. Returns the file's size and modification time as the server
    // told them just before it sent the file (as fileInfo() does, in the
    // same request). With `side`, also its hash and copy of the bytes.
    // The data are read to the end of their connection; when that is another
    // size than the server told, the download fails ("The server told a size
    // of ... Bytes for ... but sent ... Bytes; ..."), and the local file is
    // as it was.
    RemoteFileInfo download(const QString &remoteName, const QString &localPath, DownloadSide *side = nullptr);

    // Copies the file `localPath` into the working directory as `remoteName`,
    // replacing a file of that name. With `sha256`, also the SHA-256 of what
    // was sent, in hex, taken as the bytes left. Only a regular file is sent,
    // never a link in the file's place (openRegularFile()).
    void upload(const QString &localPath, const QString &remoteName, QByteArray *sha256 = nullptr);

    // Asks for the size and the modification time of the file `name` in the
    // working directory (MDTM and SIZE; over SFTP its attributes). A file
    // that does not exist is no failure: it comes back with `exists` false.
    RemoteFileInfo fileInfo(const QString &name);

    // The SHA-256 of the file `name` of the working directory as the server
    // computes it, in lower-case hex: with HASH (RFC draft "ftp-hash") or
    // XSHA256, whichever the server names in its reply to FEAT, asked once
    // per log-on. Empty when the server offers neither (and over SFTP), or
    // when it refuses or its reply holds no SHA-256: then it cannot tell.
    QByteArray sha256Of(const QString &name);

    // Renames the file `from` of the working directory to `to` (RNFR and
    // RNTO; over SFTP "rename"). Whether an existing file `to` is replaced is
    // the server's choice: many replace it in one step, some refuse.
    void rename(const QString &from, const QString &to);

    // Deletes the file `name` of the working directory (DELE; over SFTP "rm").
    void remove(const QString &name);

    // Says QUIT and closes the control connection. Afterwards the client is
    // not logged on, even when this fails. Does nothing when not logged on.
    // After any idle time: when the server has closed the connection in the
    // meantime, a trail() note says so and nothing fails.
    void logOff();

    // Whether the libcurl in use can run active mode (FtpLogOn::passive
    // false) over TLS. libcurl 7.87 and 7.88 open the data connection of
    // active mode without TLS, so a server that requires TLS there never
    // answers; with them, logOn() refuses FTP over TLS in active mode.
    static bool activeModeWorksOverTls();

    // Asks the running action to stop: it ends within about a second, failing
    // with "The FTP action was cancelled", and a download leaves the local file
    // as it was. For a slot that runs, on the client's thread, while the
    // action waits (a window that closes, SIGINT); not from another thread.
    // Does nothing when no action runs.
    void cancel();

    // The time-outs of the next logOn().
    void setTimeouts(const FtpTimeouts &timeouts) { m_timeouts = timeouts; }

    // No action is running.
    bool isIdle() const { return !m_busy; }
    // The remote name of the file the running download or upload moves.
    const QString &transferName() const { return m_transferName; }
    bool isLoggedOn() const { return m_handle != nullptr; }

signals:
    // One name of a listing.
    void dirEntry(const QString &name);
    // One line of the conversation with the server, without its line break:
    // a command the client sent (the password command never), a reply of the
    // server, or a note of the client's own. See TrailDirection.
    void trail(int direction, const QString &message);
    // A download or upload: transferStarted() once its data begin to flow,
    // transferProgress() with the running byte count (at most every 100 ms, and
    // always once with the final count, before any trail() line that follows
    // the data), transferEnded() when it completed. `total` is the size of
    // the whole file, -1 when the server did not tell it. A transfer that
    // fails ends with error() instead of transferEnded().
    void transferStarted();
    void transferProgress(qint64 bytes, qint64 total);
    void transferEnded();
    // An action failed; `code` is the client's error code.
    void error(int code, const QString &description);

private:
    // Marks the client busy for the length of one action, or refuses the
    // action (busy, or not logged on when it needs a log-on).
    class Action
    {
    public:
        Action(FtpClient &client, bool needsLogOn);
        ~Action();
        Action(const Action &) = delete;
        Action &operator=(const Action &) = delete;

    private:
        FtpClient &m_client;
    };

    std::unique_ptr<CurlHandle> logOnTo(const ServerAddress &server, const FtpLogOn &account, const QByteArray &pin);
    std::unique_ptr<CurlHandle> logOnTls(const ServerAddress &server, const FtpLogOn &account, QString &transport);
    std::unique_ptr<CurlHandle> logOnSsh(const ServerAddress &server, const FtpLogOn &account, QString &transport);
    PeerIdentity probe(const ServerAddress &server, const QString &problem);
    QString trust(const PeerIdentity &peer);

    int attempt(FtpJob &job, CurlHandle &handle);
    CurlHandle *prepareReuse(FtpJob &job);
    bool endIfClosed();
    void execute(FtpJob &job, CurlHandle &handle);
    void sendCommands(const QList<QByteArray> &commands);
    void finishTransfer(const FtpJob &job);
    static RemoteFileInfo infoOf(const FtpJob &job);
    void quit();
    [[noreturn]] void fail(int code, const QString &sentence);
    [[noreturn]] void fail(const FtpJob &job, const ServerAddress &server);
    [[noreturn]] void fail(const FtpJob &job);

    // The commands that rename and delete a file of the working directory:
    // RNFR/RNTO and DELE over FTP and FTPS, "rename" and "rm" with quoted
    // paths over SFTP.
    QList<QByteArray> renameCommands(const QString &from, const QString &to) const;
    QList<QByteArray> removeCommands(const QString &name) const;
    QByteArray askHashCommand();
    QByteArray sftpPath(const QString &name) const;

    std::unique_ptr<CurlHandle> m_handle; // present while logged on
    ServerAddress m_server;

    FtpJob *m_running = nullptr; // the job of the running action
    FtpTimeouts m_timeouts;
    QElapsedTimer m_idle;       // since the last action ended
    QByteArray m_password;      // of the log-on, kept out of every trail line and error
    QString m_workingDirectory; // empty: the log-on directory
    PeerTrust *m_trust = nullptr;
    std::optional<QByteArray> m_hashCommand; // learnt at the first sha256Of() of a log-on; empty: none
    bool m_busy = false;
    QString m_transferName;
};

// Whether a line of the client's trail is the command that carries the
// password: its first word is "PASS", in any letter case (FTP commands ignore
// it). Such a line is never shown, logged or kept as the last command. Only
// the first five characters are looked at, so a caller may hand over no more
// of the password than that.
bool isPasswordCommand(QStringView line);

} // namespace wf
