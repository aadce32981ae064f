#include "net/FtpClient.h"

#include "model/Error.h"
#include "net/CurlHandle.h"
#include "net/FtpJob.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

namespace wf {

namespace {

// libcurl drops a connection that sat unused for two minutes and quietly logs
// on again; the session is meant to last until Log Off, so it may wait a day.
constexpr long kIdleConnectionSeconds = 24 * 60 * 60;

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

FtpClient::FtpClient(QObject *parent)
    : QObject(parent)
{
}

FtpClient::~FtpClient()
{
    Q_ASSERT_X(!m_busy, "FtpClient", "destroyed while an action runs");
}

void FtpClient::logOn(const FtpLogOn &account)
{
    const Action action(*this, false);

    const QByteArray server = serverUrl(account.host);
    // A line break would end the USER or PASS command early and start another one.
    if (hasLineBreak(account.user) || hasLineBreak(account.password))
        throw Error(QStringLiteral("The FTP user name and password must not contain line breaks"));

    if (m_handle) {
        try {
            quit();
        } catch (const Error &) {
            // error() has told about it; the old session is closed either way.
        }
    }

    m_password = account.password.toUtf8();
    auto handle = std::make_unique<CurlHandle>();
    handle->set(CURLOPT_NOSIGNAL, 1L);
    handle->set(CURLOPT_USERNAME, account.user.toUtf8().constData());
    handle->set(CURLOPT_PASSWORD, account.password.toUtf8().constData());
    // "-": the server connects back to the address of the control connection.
    handle->set(CURLOPT_FTPPORT, account.passive ? nullptr : "-");
    // The working directory goes to the server in one CWD, exactly as typed.
    handle->set(CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    const long silence = long(m_timeouts.silence.count());
    handle->set(CURLOPT_CONNECTTIMEOUT, long(m_timeouts.connect.count()));
    handle->set(CURLOPT_SERVER_RESPONSE_TIMEOUT, silence);
    handle->set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    handle->set(CURLOPT_LOW_SPEED_TIME, silence);
    handle->set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);

    FtpJob job(this, FtpJob::Kind::Command, server + '/');
    execute(job, *handle);
    m_handle = std::move(handle);
    m_serverUrl = server;
    m_workingDirectory.clear();
}

void FtpClient::setWorkingDirectory(const QString &path)
{
    const Action action(*this, true);

    const QString directory = path.isEmpty() ? QStringLiteral("/") : path;
    FtpJob job(this, FtpJob::Kind::Command, directoryUrl(directory));
    execute(job, *m_handle);
    m_workingDirectory = directory;
}

void FtpClient::listDirectory()
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Listing, directoryUrl(m_workingDirectory));
    execute(job, *m_handle);
}

void FtpClient::download(const QString &remoteName, const QString &localPath)
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Download, fileUrl(remoteName));
    // QSaveFile writes beside the target and renames over it in commit(); on
    // any earlier return it removes its temporary file. Unbuffered, so that a
    // write the system refuses is seen when it happens: a buffered rest that
    // failed to flush in commit() would go unnoticed.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(CURLE_WRITE_ERROR, QStringLiteral("Cannot write \"%1\": %2").arg(localPath, file.errorString()));
    job.setLocalFile(&file, localPath);
    execute(job, *m_handle);
    if (!file.commit())
        fail(CURLE_WRITE_ERROR, QStringLiteral("Cannot replace \"%1\": %2").arg(localPath, file.errorString()));
    finishTransfer(job);
}

void FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    const Action action(*this, true);

    FtpJob job(this, FtpJob::Kind::Upload, fileUrl(remoteName));
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(CURLE_READ_ERROR, QStringLiteral("Cannot read \"%1\": %2").arg(localPath, file.errorString()));
    job.setLocalFile(&file, localPath, file.size());
    execute(job, *m_handle);
    finishTransfer(job);
}

void FtpClient::logOff()
{
    const Action action(*this, false);

    if (m_handle)
        quit();
}

void FtpClient::cancel()
{
    if (m_running)
        m_running->cancel();
}

FtpClient::Action::Action(FtpClient &client, bool needsLogOn)
    : m_client(client)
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
// has ended: the job's events first, then the worker's end, which was posted
// after them.
void FtpClient::execute(FtpJob &job, CurlHandle &handle)
{
    const std::unique_ptr<QThread> worker(QThread::create([&job, &handle] { job.run(handle); }));
    bool ended = false;
    connect(worker.get(), &QThread::finished, this, [&ended] { ended = true; });
    job.setSecret(m_password);
    m_running = &job;
    const auto notRunning = qScopeGuard([this] { m_running = nullptr; });
    worker->start();
    if (!worker->isRunning() && !worker->isFinished())
        fail(CURLE_FAILED_INIT, QStringLiteral("Cannot start a network thread"));
    // Not QEventLoop::exec(): once the application has been asked to quit,
    // exec() returns at once, and the worker still has to be waited for.
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker->wait();
    if (job.code() != CURLE_OK)
        fail(job.code(), job.description());
}

// The events a completed transfer still owes: its start when no byte flowed,
// and its final count.
void FtpClient::finishTransfer(const FtpJob &job)
{
    if (!job.transferStarted())
        emit transferStarted();
    if (job.reportedBytes() != job.transferredBytes())
        emit transferProgress(job.transferredBytes());
    emit transferEnded();
}

// Ends the session: not logged on from here, whatever the server says.
void FtpClient::quit()
{
    const std::unique_ptr<CurlHandle> handle = std::move(m_handle);
    FtpJob job(this, FtpJob::Kind::Command, directoryUrl(m_workingDirectory));
    job.setCloseConnection(true);
    execute(job, *handle);
}

void FtpClient::fail(int code, const QString &description)
{
    emit error(code, description);
    throw Error(QStringLiteral("FTP error %1: %2").arg(code).arg(description));
}

QByteArray FtpClient::directoryUrl(const QString &path) const
{
    QString directory = path;
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    // Everything but "/" is escaped, so no name can change the request. The
    // URL's own first "/" is not part of the path: a relative path starts from
    // the log-on directory, and an absolute one keeps its "/" written as "%2F".
    QByteArray encoded = QUrl::toPercentEncoding(directory, "/");
    if (directory.startsWith(QLatin1Char('/')))
        encoded.replace(0, 1, "%2F");
    return m_serverUrl + '/' + encoded;
}

QByteArray FtpClient::fileUrl(const QString &name) const
{
    // A URL ending in "/" would list the directory instead of fetching a file.
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        throw Error(QStringLiteral("\"%1\" is not a file name").arg(name));
    return directoryUrl(m_workingDirectory) + QUrl::toPercentEncoding(name, "/");
}

// The one place that decides the scheme of the host field.
QByteArray FtpClient::serverUrl(const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setAuthority(host.trimmed(), QUrl::StrictMode);
    // The text is not repeated: a mistyped field may hold a password.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        throw Error(QStringLiteral("The FTP host must be a host name, optionally followed by \":\" and a port"));
    return url.toEncoded();
}

} // namespace wf
