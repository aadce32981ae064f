#include "net/FtpClient.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/RegularFile.h"
#include "base/SecretText.h"
#include "net/CurlHandle.h"
#include "net/FtpFailure.h"
#include "net/FtpJob.h"
#include "net/IdleConnection.h"
#include "net/PeerIdentity.h"
#include "net/PeerProbe.h"
#include "net/PeerTrust.h"
#include "net/WorkerThread.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>

namespace wf {

namespace {

// libcurl drops a connection that sat unused for two minutes and quietly logs
// on again; the session is meant to last until Log Off, so it may wait a day.
constexpr long kIdleConnectionSeconds = 24 * 60 * 60;
// A receive buffer eight times libcurl's 16 KiB: a download of gigabytes
// takes far fewer trips from the socket to the file, while the buffer still
// fits the processor's cache (a megabyte, tried, was slower). Uploads keep
// libcurl's 64 KiB, which was as fast as any larger size.
constexpr long kReceiveBufferBytes = 128L << 10;

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A name that goes to the server inside a command of its own, where a line
// break would end it and start another command.
QByteArray commandName(const QString &name)
{
    if (name.isEmpty() || hasLineBreak(name))
        throw Error(QStringLiteral("\"%1\" is not a file name").arg(name));
    return name.toUtf8();
}

// A handle with the options of every connection to `server`, and the
// account's when there is one (a probe has none).
std::unique_ptr<CurlHandle> newHandle(const ServerAddress &server, const FtpLogOn *account, const FtpTimeouts &timeouts)
{
    auto handle = std::make_unique<CurlHandle>();
    handle->set(CURLOPT_NOSIGNAL, 1L);
    if (account) {
        handle->set(CURLOPT_USERNAME, account->user.toUtf8().constData());
        // libcurl keeps a copy of its own (freed, not cleared, when the
        // handle goes); the program's copies are cleared after use.
        QByteArray password = account->password.toUtf8();
        handle->set(CURLOPT_PASSWORD, password.constData());
        wipe(password);
        // "-": the server connects back to the address of the control connection.
        handle->set(CURLOPT_FTPPORT, account->passive ? nullptr : "-");
    }
    // The working directory goes to the server in one CWD, exactly as typed.
    handle->set(CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    const long silence = long(timeouts.silence.count());
    handle->set(CURLOPT_CONNECTTIMEOUT, long(timeouts.connect.count()));
    handle->set(CURLOPT_SERVER_RESPONSE_TIMEOUT, silence);
    handle->set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    handle->set(CURLOPT_LOW_SPEED_TIME, silence);
    handle->set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
    handle->set(CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    switch (server.transport()) {
    case Transport::Ftp:
        break;
    case Transport::FtpTls:
        // TLS on the control connection before the log-on and on every data
        // connection, or no log-on at all. AUTH TLS is asked for first.
        handle->set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        handle->set(CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        break;
    case Transport::Sftp:
        // The Setup's user name and password, never the user's own SSH keys.
        handle->set(CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        break;
    }
    return handle;
}

} // namespace

FtpLogOn::~FtpLogOn()
{
    wipe(password);
}

FtpClient::FtpClient(QObject *parent) : QObject(parent)
{}

FtpClient::~FtpClient()
{
    Q_ASSERT_X(!m_busy, "FtpClient", "destroyed while an action runs");
    wipe(m_password);
}

void FtpClient::logOn(const FtpLogOn &account)
{
    const Action action(*this, false);

    const ServerAddress server = ServerAddress::parse(account.host);
    // A line break would end the USER or PASS command early and start another one.
    if (hasLineBreak(account.user) || hasLineBreak(account.password))
        throw Error(QStringLiteral("The FTP user name and password must not contain line breaks"));
    if (server.transport() == Transport::FtpTls && !account.passive && !activeModeWorksOverTls())
        throw Error(QStringLiteral("Active mode does not work over TLS with the network library in use (libcurl "
                                   "%1): turn passive mode (FTPPassive) on")
                        .arg(QString::fromLatin1(curlLibrary().versionInfo(CURLVERSION_NOW)->version)));

    if (m_handle && !endIfClosed()) {
        try {
            quit();
        } catch (const Error &) {
            // error() has told about it; the old session is closed either way.
        }
    }

    wipe(m_password);
    m_password = account.password.toUtf8();
    QString transport;
    std::unique_ptr<CurlHandle> handle;
    switch (server.transport()) {
    case Transport::Ftp:
        handle = logOnTo(server, account, {});
        transport = QStringLiteral("FTP, not encrypted");
        break;
    case Transport::FtpTls:
        handle = logOnTls(server, account, transport);
        break;
    case Transport::Sftp:
        handle = logOnSsh(server, account, transport);
        break;
    }
    m_handle = std::move(handle);
    m_server = server;
    m_workingDirectory.clear();
    m_hashCommand.reset();
    emit trail(TrailInfo, QStringLiteral("Transport: ") + transport);
}

// Logs on to `server` on a new handle. A non-empty `pin` holds the
// connection to a peer identity that was trusted (PeerIdentity::pin).
std::unique_ptr<CurlHandle> FtpClient::logOnTo(const ServerAddress &server, const FtpLogOn &account,
                                               const QByteArray &pin)
{
    auto handle = newHandle(server, &account, m_timeouts);
    if (!pin.isEmpty() && server.transport() == Transport::FtpTls) {
        // The certificate is not checked against the system's store (it
        // failed that check), but its public key must be the trusted one.
        handle->set(CURLOPT_SSL_VERIFYPEER, 0L);
        handle->set(CURLOPT_SSL_VERIFYHOST, 0L);
        handle->set(CURLOPT_PINNEDPUBLICKEY, pin.constData());
    } else if (!pin.isEmpty()) {
        handle->set(CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, pin.constData());
    }
    FtpJob job(this, FtpJob::Kind::Command, server.directoryUrl(QString()));
    if (attempt(job, *handle) != CURLE_OK)
        fail(job, server);
    return handle;
}

std::unique_ptr<CurlHandle> FtpClient::logOnTls(const ServerAddress &server, const FtpLogOn &account,
                                                QString &transport)
{
    transport = QStringLiteral("FTP over TLS (AUTH TLS), control and data connections encrypted; ");
    auto handle = newHandle(server, &account, m_timeouts);
    FtpJob job(this, FtpJob::Kind::Command, server.directoryUrl(QString()));
    if (attempt(job, *handle) == CURLE_OK) {
        transport += QStringLiteral("certificate verified by the system's certificate store");
        return handle;
    }
    if (job.code() == CURLE_USE_SSL_FAILED)
        fail(job.code(), QStringLiteral("The server at %1 port %2 does not offer FTP over TLS: it refused AUTH TLS")
                             .arg(server.host())
                             .arg(server.port()));
    if (job.code() != CURLE_PEER_FAILED_VERIFICATION)
        fail(job, server);
    const PeerIdentity peer = probe(server, job.detail());
    transport += trust(peer);
    return logOnTo(server, account, peer.pin);
}

std::unique_ptr<CurlHandle> FtpClient::logOnSsh(const ServerAddress &server, const FtpLogOn &account,
                                                QString &transport)
{
    const PeerIdentity peer = probe(server, QString());
    transport = QStringLiteral("SFTP (SSH); ") + trust(peer);
    return logOnTo(server, account, peer.pin);
}

// The identity of the peer at `server`, learnt without logging on; `problem`
// says why it needs the user's trust.
PeerIdentity FtpClient::probe(const ServerAddress &server, const QString &problem)
{
    const auto handle = newHandle(server, nullptr, m_timeouts);
    PeerProbe probe(*handle, server.transport()); // not const: its callback writes to it
    FtpJob job(this, FtpJob::Kind::Command, server.directoryUrl(QString()));
    attempt(job, *handle);
    std::optional<PeerIdentity> peer;
    try {
        peer = probe.identity();
    } catch (const Error &e) {
        fail(CURLE_PEER_FAILED_VERIFICATION, e.message());
    }
    if (!peer)
        fail(job, server);
    peer->host = server.host();
    peer->port = server.port();
    peer->problem = problem;
    return *peer;
}

// Asks the PeerTrust about `peer`; returns how it is trusted, for the
// transport note, or fails the log-on.
QString FtpClient::trust(const PeerIdentity &peer)
{
    if (!m_trust)
        fail(CURLE_PEER_FAILED_VERIFICATION,
             QStringLiteral("The %1 of %2 cannot be trusted here").arg(peer.kindName(), peer.hostAndPort()));
    QString how;
    try {
        switch (m_trust->check(peer)) {
        case PeerTrust::Grant::Stored:
            how = QStringLiteral("trusted as stored");
            break;
        case PeerTrust::Grant::Always:
            how = QStringLiteral("trusted always, stored now");
            break;
        case PeerTrust::Grant::Once:
            how = QStringLiteral("trusted for this log-on");
            break;
        }
    } catch (const Error &e) {
        fail(CURLE_PEER_FAILED_VERIFICATION, e.message());
    }
    return QStringLiteral("%1 %2 %3").arg(peer.kindName(), peer.fingerprint, how);
}

void FtpClient::setWorkingDirectory(const QString &path)
{
    const Action action(*this, true);

    const QString directory = path.isEmpty() ? QStringLiteral("/") : path;
    // SFTP has no change of directory; listing it shows that it is there.
    const FtpJob::Kind kind =
        m_server.transport() == Transport::Sftp ? FtpJob::Kind::DirectoryCheck : FtpJob::Kind::Command;
    FtpJob job(this, kind, m_server.directoryUrl(directory));
    job.setPlace(directory);
    execute(job, *m_handle);
    m_workingDirectory = directory;
}

void FtpClient::listDirectory()
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Listing, m_server.directoryUrl(m_workingDirectory));
    job.setPlace(m_workingDirectory);
    job.setSkipDotEntries(m_server.transport() == Transport::Sftp);
    execute(job, *m_handle);
}

RemoteFileInfo FtpClient::download(const QString &remoteName, const QString &localPath, DownloadSide *side)
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Download, m_server.fileUrl(m_workingDirectory, remoteName));
    job.setPlace(m_workingDirectory, remoteName);
    m_transferName = remoteName;
    // QSaveFile writes beside the target and renames over it in commit(); on
    // any earlier return it removes its temporary file. Unbuffered, so that a
    // write the system refuses is seen when it happens: a buffered rest that
    // failed to flush in commit() would go unnoticed.
    QSaveFile file(localPath);
    // QSaveFile would replace what a link points to; a named pipe or a
    // device there is no file to replace.
    if (const QString problem = fileKindProblem(localPath); !problem.isEmpty())
        fail(CURLE_WRITE_ERROR, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, problem));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(CURLE_WRITE_ERROR, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, file.errorString()));
    job.setLocalFile(&file, localPath);
    // SIZE names the last part of the path: libcurl has changed into the
    // file's folder by then. SFTP has no SIZE command.
    if (const QString last = remoteName.mid(remoteName.lastIndexOf(QLatin1Char('/')) + 1);
        m_server.transport() != Transport::Sftp && !hasLineBreak(last))
        job.setSizeCheck(last.toUtf8());
    std::optional<Sha256> hash;
    if (side && side->hash)
        job.setHash(&hash.emplace());
    if (side && side->copy)
        job.setCopy(side->copy, side->copyPath);
    execute(job, *m_handle);
    if (!file.commit())
        fail(CURLE_WRITE_ERROR, QStringLiteral("Cannot replace \"%1\": %2").arg(localPath, file.errorString()));
    if (hash)
        side->sha256 = hash->hexResult();
    if (side)
        side->copyError = job.copyError();
    finishTransfer(job);
    return infoOf(job);
}

void FtpClient::upload(const QString &localPath, const QString &remoteName, QByteArray *sha256)
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Upload, m_server.fileUrl(m_workingDirectory, remoteName));
    job.setPlace(m_workingDirectory, remoteName);
    m_transferName = remoteName;
    // Never through a link, and never a named pipe, which would hold the
    // upload up for ever, or a device that never ends.
    QFile file;
    if (const QString problem = openRegularFile(file, localPath); !problem.isEmpty())
        fail(CURLE_READ_ERROR, QStringLiteral("Cannot read \"%1\": %2").arg(localPath, problem));
    job.setLocalFile(&file, localPath, file.size());
    std::optional<Sha256> hash;
    if (sha256)
        job.setHash(&hash.emplace());
    execute(job, *m_handle);
    if (sha256)
        *sha256 = hash->hexResult();
    finishTransfer(job);
}

RemoteFileInfo FtpClient::fileInfo(const QString &name)
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Info, m_server.fileUrl(m_workingDirectory, name));
    job.setPlace(m_workingDirectory, name);
    if (attempt(job, *m_handle) == CURLE_REMOTE_FILE_NOT_FOUND)
        return {};
    if (job.code() != CURLE_OK)
        fail(job);
    return infoOf(job);
}

RemoteFileInfo FtpClient::infoOf(const FtpJob &job)
{
    RemoteFileInfo info;
    info.exists = true;
    info.size = job.remoteSize();
    if (job.remoteTime() >= 0)
        info.modified = QDateTime::fromSecsSinceEpoch(job.remoteTime(), Qt::UTC);
    return info;
}

QByteArray FtpClient::sha256Of(const QString &name)
{
    const Action action(*this, true);

    if (m_server.transport() == Transport::Sftp)
        return {};
    if (!m_hashCommand)
        m_hashCommand = askHashCommand();
    if (m_hashCommand->isEmpty())
        return {};
    QList<QByteArray> commands;
    if (*m_hashCommand == "HASH")
        commands << "OPTS HASH SHA-256";
    commands << *m_hashCommand + ' ' + commandName(name);
    FtpJob job(this, FtpJob::Kind::Command, m_server.directoryUrl(m_workingDirectory));
    job.setPlace(m_workingDirectory, name);
    job.setCommands(commands);
    // A refusal (a file too large for the server to hash, say) only means
    // that the server cannot tell.
    if (attempt(job, *m_handle) != CURLE_OK)
        return {};
    // "213 <hex>" for XSHA256, "213 SHA-256 0-<size> <hex> <name>" for HASH.
    const QList<QByteArray> &replies = job.replies();
    for (auto reply = replies.crbegin(); reply != replies.crend(); ++reply) {
        if (!reply->startsWith("213 "))
            continue;
        for (const QByteArray &word : reply->split(' ')) {
            const QByteArray digest = word.toLower();
            if (digest.size() == 64 && QByteArray::fromHex(digest).toHex() == digest)
                return digest;
        }
        break;
    }
    return {};
}

// The server's command for a file's SHA-256, from its list of features:
// "HASH", "XSHA256" or empty. A server that does not know FEAT has neither.
QByteArray FtpClient::askHashCommand()
{
    FtpJob job(this, FtpJob::Kind::Command, m_server.directoryUrl(m_workingDirectory));
    job.setPlace(m_workingDirectory);
    job.setCommands({"FEAT"});
    if (attempt(job, *m_handle) != CURLE_OK)
        return {};
    QByteArray found;
    for (const QByteArray &line : job.replies()) {
        const QByteArray feature = line.trimmed().toUpper();
        if (feature.startsWith("HASH ") && feature.contains("SHA-256"))
            return "HASH";
        if (feature == "XSHA256")
            found = "XSHA256";
    }
    return found;
}

void FtpClient::rename(const QString &from, const QString &to)
{
    const Action action(*this, true);
    sendCommands(renameCommands(from, to));
}

void FtpClient::remove(const QString &name)
{
    const Action action(*this, true);
    sendCommands(removeCommands(name));
}

QList<QByteArray> FtpClient::renameCommands(const QString &from, const QString &to) const
{
    if (m_server.transport() == Transport::Sftp)
        return {"rename " + sftpPath(from) + ' ' + sftpPath(to)};
    return {"RNFR " + commandName(from), "RNTO " + commandName(to)};
}

QList<QByteArray> FtpClient::removeCommands(const QString &name) const
{
    if (m_server.transport() == Transport::Sftp)
        return {"rm " + sftpPath(name)};
    return {"DELE " + commandName(name)};
}

// The file `name` of the working directory as an SFTP command names it.
// SFTP has no working directory, so the path is whole: from the root when
// the working directory begins with "/", else relative, which an SFTP server
// reads from the log-on directory. Quoted, with "\" and the double quote
// escaped, so that blanks and quotes stay part of the name.
QByteArray FtpClient::sftpPath(const QString &name) const
{
    QString path = m_workingDirectory;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    QByteArray quoted = commandName(path + name);
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// Sends `commands` from the working directory: libcurl goes there first and
// sends them after it.
void FtpClient::sendCommands(const QList<QByteArray> &commands)
{
    FtpJob job(this, FtpJob::Kind::Command, m_server.directoryUrl(m_workingDirectory));
    job.setPlace(m_workingDirectory);
    job.setCommands(commands);
    execute(job, *m_handle);
}

void FtpClient::logOff()
{
    const Action action(*this, false);

    if (m_handle && !endIfClosed())
        quit();
    // Only a log-on needs it again, and brings it.
    wipe(m_password);
}

// A session whose connection the server closed while it sat idle is over:
// there is nobody to say QUIT to.
bool FtpClient::endIfClosed()
{
    const std::optional<QString> said = idleConnectionClosed(m_handle->get());
    if (!said)
        return false;
    m_handle.reset();
    emit trail(TrailInfo, QStringLiteral("The server had already closed the connection%1; logged off")
                              .arg(said->isEmpty() ? QString() : QStringLiteral(" (%1)").arg(*said)));
    return true;
}

bool FtpClient::activeModeWorksOverTls()
{
    const unsigned version = curlLibrary().versionInfo(CURLVERSION_NOW)->version_num;
    return version < 0x075700 || version >= 0x080000;
}

void FtpClient::cancel()
{
    // The running job lives on this thread's stack, inside the action that
    // waits: only a slot of this thread may reach it while it is there.
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_running)
        m_running->cancel();
}

FtpClient::Action::Action(FtpClient &client, bool needsLogOn) : m_client(client)
{
    Q_ASSERT(QThread::currentThread() == client.thread());
    if (client.m_busy)
        throw Error(QStringLiteral("The FTP client is busy"));
    if (needsLogOn && !client.m_handle)
        throw Error(QStringLiteral("Not logged on"));
    client.m_busy = true;
}

FtpClient::Action::~Action()
{
    m_client.m_busy = false;
}

// Runs the job on a worker thread and processes this thread's events until it
// has ended, the job's events included. Returns the job's code; a failed
// job is not reported here.
int FtpClient::attempt(FtpJob &job, CurlHandle &given)
{
    CurlHandle *used = &given;
    if (used == m_handle.get())
        used = prepareReuse(job);
    CurlHandle &handle = *used;
    const auto idleFromHere = qScopeGuard([this] { m_idle.start(); });
    // The password of the log-on stays out of every line the job reports, and
    // cancel() reaches the job while it runs.
    job.setSecret(m_password);
    m_running = &job;
    const auto notRunning = qScopeGuard([this] { m_running = nullptr; });
    if (!runOnWorkerThread([&job, &handle] { job.run(handle); }))
        fail(CURLE_FAILED_INIT, QStringLiteral("Cannot start a network thread"));
    return job.code();
}

// The control connection has sat idle since the last action. When the
// server closed it meanwhile, the job logs on again on a new connection,
// with the same account and the same trusted identity; the status list
// says so. When it is still open, a request that sends no command of its
// own first says NOOP (see FtpJob::setLeadingNoop()). Returns the handle
// to run the job on.
CurlHandle *FtpClient::prepareReuse(FtpJob &job)
{
    if (const std::optional<QString> said = idleConnectionClosed(m_handle->get())) {
        emit trail(TrailInfo, QStringLiteral("The server closed the connection while it was idle%1; logging on again")
                                  .arg(said->isEmpty() ? QString() : QStringLiteral(" (%1)").arg(*said)));
        m_handle = m_handle->freshCopy();
        return m_handle.get();
    }
    const auto idleSeconds = m_idle.isValid() ? m_idle.elapsed() / 1000 : 0;
    if (job.kind() == FtpJob::Kind::Command && m_server.transport() != Transport::Sftp &&
        idleSeconds * 2 >= qint64(m_timeouts.silence.count()))
        job.setLeadingNoop(true);
    return m_handle.get();
}

void FtpClient::execute(FtpJob &job, CurlHandle &handle)
{
    if (attempt(job, handle) != CURLE_OK)
        fail(job);
}

// The events a completed transfer still owes: its start when no byte flowed,
// and its final count.
void FtpClient::finishTransfer(const FtpJob &job)
{
    if (!job.transferStarted())
        emit transferStarted();
    if (job.reportedBytes() != job.transferredBytes())
        emit transferProgress(job.transferredBytes(), job.transferredBytes());
    emit transferEnded();
}

// Ends the session: not logged on from here, whatever the server says.
void FtpClient::quit()
{
    FtpJob job(this, FtpJob::Kind::Command, m_server.directoryUrl(m_workingDirectory));
    job.setPlace(m_workingDirectory);
    job.setCloseConnection(true);
    prepareReuse(job);
    const std::unique_ptr<CurlHandle> handle = std::move(m_handle);
    execute(job, *handle);
}

// A failure the client words itself (a local file, a peer's identity).
void FtpClient::fail(int code, const QString &sentence)
{
    emit error(code, sentence);
    throw Error(withFailureCode(sentence, code));
}

// A failed job at `server`, worded for the user (see describeFailure()).
void FtpClient::fail(const FtpJob &job, const ServerAddress &server)
{
    emit error(job.code(), job.description());
    if (job.code() == CURLE_ABORTED_BY_CALLBACK || !job.localError().isEmpty())
        throw Error(withFailureCode(job.description(), job.code()));
    FtpFailure failure;
    failure.code = job.code();
    failure.libraryText = job.description();
    failure.reply = job.refusal();
    failure.command = job.refusedCommand();
    failure.host = server.host();
    failure.port = server.port();
    failure.folder = job.folder();
    failure.file = job.file();
    failure.upload = job.kind() == FtpJob::Kind::Upload;
    throw Error(describeFailure(failure));
}

void FtpClient::fail(const FtpJob &job)
{
    fail(job, m_server);
}

bool isPasswordCommand(QStringView line)
{
    // The command is the line's first word: "PASS" alone or before a blank.
    return line.left(4).compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0 &&
           (line.size() == 4 || line.at(4) == QLatin1Char(' '));
}

} // namespace wf
