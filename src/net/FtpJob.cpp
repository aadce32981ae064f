#include "net/FtpJob.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/SyncAhead.h"
#include "net/CopyAndHash.h"
#include "net/CurlHandle.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QMetaObject>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace wf {

namespace {

// Progress events come at most this often; the final count always follows.
constexpr qint64 kProgressIntervalMs = 100;

// libcurl hands over at most 16 KiB at a time; the local file gets writes of
// this size.
constexpr qsizetype kWriteSize = 256 << 10;

// A download is written out as it grows: every few megabytes the system is
// asked to start writing what came since `writebackFrom`, so that the syncs
// wait for less. Only a hint, which does not wait: a system that cannot do
// it writes all at the syncs. `written` is the file's length so far.
void startWriteback(QIODevice *file, qint64 written, qint64 &writebackFrom)
{
#ifdef Q_OS_LINUX
    constexpr qint64 kWritebackStep = 8 << 20;
    if (written - writebackFrom < kWritebackStep)
        return;
    if (auto *device = qobject_cast<QFileDevice *>(file))
        sync_file_range(device->handle(), writebackFrom, written - writebackFrom, SYNC_FILE_RANGE_WRITE);
    writebackFrom = written;
#else
    Q_UNUSED(file);
    Q_UNUSED(written);
    Q_UNUSED(writebackFrom);
#endif
}

// No name in a listing comes near this length. A server that sends more
// without a line break is refused before the line fills memory.
constexpr qsizetype kLongestListingLine = 64 * 1024;
// A folder of downloads holds hundreds of names, a large one thousands; a
// server that sends millions would fill the memory.
constexpr qsizetype kMostListingNames = 100 * 1000;

// The notes of libcurl's own that a user can act on; every other note is
// the library's bookkeeping (connection bundles, remembered folders, its
// state machine) and stays out of the status list. `connecting` notes are
// about opening a connection, which the status list shows for the control
// connection only: the data connection of each transfer is routine.
struct KeptNote
{
    const char *start;
    bool connecting;
};
constexpr KeptNote kKeptNotes[] = {
    {"Trying ", true},
    {"Connected to ", true},
    {"SSL connection using ", true},
    {"Connection died, retrying", false},
    {"Connection #", false}, // "... seems to be dead", "... is still name resolving": kept only with "dead"
    {"Closing connection", false},
    {"Authentication complete", false}, // SFTP: the log-on succeeded
};

// The notes by which libcurl begins to open a data connection.
bool opensDataConnection(const QByteArray &note)
{
    return note.startsWith("Connect data stream") || note.startsWith("Connecting to ") ||
           note.startsWith("Preparing for accepting server");
}

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (static_cast<unsigned char>(c) >= 0x80);
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

FtpJob::FtpJob(FtpClient *client, Kind kind, const QByteArray &url) : m_client(client), m_kind(kind), m_url(url)
{}

FtpJob::~FtpJob() = default;

void FtpJob::setCommands(const QList<QByteArray> &commands)
{
    m_commands = CurlStringList(commands);
}

void FtpJob::setSizeCheck(const QByteArray &name)
{
    // "*": a server without SIZE still sends the file; it then tells no size.
    m_sizeCommand = CurlStringList({"*SIZE " + name});
}

void FtpJob::setLocalFile(QIODevice *device, const QString &path, qint64 size)
{
    m_device = device;
    m_path = path;
    m_size = size;
}

QString FtpJob::description() const
{
    if (!m_localError.isEmpty())
        return m_localError;
    if (m_cancelled && m_code == CURLE_ABORTED_BY_CALLBACK)
        return QStringLiteral("The FTP action was cancelled");
    return CurlHandle::describe(static_cast<CURLcode>(m_code), m_detail);
}

void FtpJob::run(CurlHandle &handle)
{
    try {
        attach(handle);
        m_code = handle.perform();
        m_detail = QString::fromUtf8(withoutSecret(handle.errorDetail().toUtf8()));
        if (m_code == CURLE_OK && m_kind == Kind::Download) {
            if (!sizeAsTold())
                m_code = m_moved < m_sizeTold ? CURLE_PARTIAL_FILE : CURLE_WEIRD_SERVER_REPLY;
            else if (!(flushLocal() && syncedAhead()))
                m_code = CURLE_WRITE_ERROR;
        }
        if (m_code == CURLE_OK && !m_partialLine.isEmpty())
            postEntry(m_partialLine);
        curl_off_t bytes = 0;
        const CURLINFO info = m_kind == Kind::Upload ? CURLINFO_SIZE_UPLOAD_T : CURLINFO_SIZE_DOWNLOAD_T;
        if (handle.info(info, &bytes))
            m_transferred = bytes;
        if ((m_kind == Kind::Info || m_kind == Kind::Download) && m_code == CURLE_OK) {
            curl_off_t value = -1;
            if (handle.info(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value))
                m_remoteSize = value;
            if (m_kind == Kind::Download && m_sizeCommand.get())
                m_remoteSize = m_sizeTold;
            value = -1;
            if (handle.info(CURLINFO_FILETIME_T, &value))
                m_remoteTime = value;
        }
    } catch (const Error &e) {
        m_code = CURLE_FAILED_INIT;
        m_localError = e.message();
    } catch (...) {
        m_code = CURLE_OUT_OF_MEMORY;
    }
    // The hash and the copy are whole once their thread has taken every
    // block; after a failure it only has to end.
    if (m_side) {
        const QString copyError = m_side->finish();
        if (m_copyError.isEmpty())
            m_copyError = copyError;
        m_side.reset();
    }
    // The file stays open until the job has ended: a sync under way ends
    // first.
    m_syncAhead.reset();
    detach(handle);
}

void FtpJob::attach(CurlHandle &handle)
{
    handle.set(CURLOPT_URL, m_url.constData());
    // Info: no body, with MDTM (FILETIME) before the SIZE that NOBODY asks for.
    handle.set(CURLOPT_NOBODY, long(m_kind == Kind::Command || m_kind == Kind::Info));
    // A download asks for the same (MDTM, SIZE) just before the data.
    handle.set(CURLOPT_FILETIME, long(m_kind == Kind::Info || m_kind == Kind::Download));
    handle.set(CURLOPT_POSTQUOTE, m_commands.get());
    const bool sizeCheck = m_kind == Kind::Download && m_sizeCommand.get();
    handle.set(CURLOPT_PREQUOTE, sizeCheck ? m_sizeCommand.get() : nullptr);
    handle.set(CURLOPT_IGNORE_CONTENT_LENGTH, long(sizeCheck));
    if (m_leadingNoop && !m_noop.get())
        m_noop.append("NOOP");
    handle.set(CURLOPT_QUOTE, m_leadingNoop ? m_noop.get() : nullptr);
    handle.set(CURLOPT_DIRLISTONLY, long(m_kind == Kind::Listing || m_kind == Kind::DirectoryCheck));
    handle.set(CURLOPT_UPLOAD, long(m_kind == Kind::Upload));
    handle.set(CURLOPT_INFILESIZE_LARGE, curl_off_t(m_kind == Kind::Upload ? m_size : -1));
    handle.set(CURLOPT_FORBID_REUSE, long(m_closeConnection));

    handle.set(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(&FtpJob::onWrite));
    handle.set(CURLOPT_WRITEDATA, static_cast<void *>(this));
    handle.set(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(&FtpJob::onRead));
    handle.set(CURLOPT_READDATA, static_cast<void *>(this));
    handle.set(CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(&FtpJob::onProgress));
    handle.set(CURLOPT_XFERINFODATA, static_cast<void *>(this));
    handle.set(CURLOPT_NOPROGRESS, 0L);
    handle.set(CURLOPT_DEBUGFUNCTION, static_cast<curl_debug_callback>(&FtpJob::onDebug));
    handle.set(CURLOPT_DEBUGDATA, static_cast<void *>(this));
    handle.set(CURLOPT_VERBOSE, 1L);
}

void FtpJob::detach(CurlHandle &handle)
{
    // Without a debug function libcurl would print its notes to standard
    // error, so verbose mode goes with it.
    CURL *curl = handle.get();
    const auto setopt = curlLibrary().easySetopt;
    setopt(curl, CURLOPT_VERBOSE, 0L);
    setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    setopt(curl, CURLOPT_NOPROGRESS, 1L);
    setopt(curl, CURLOPT_XFERINFOFUNCTION, nullptr);
    setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    setopt(curl, CURLOPT_WRITEFUNCTION, nullptr);
    setopt(curl, CURLOPT_WRITEDATA, nullptr);
    setopt(curl, CURLOPT_READFUNCTION, nullptr);
    setopt(curl, CURLOPT_READDATA, nullptr);
    setopt(curl, CURLOPT_POSTQUOTE, static_cast<curl_slist *>(nullptr));
    setopt(curl, CURLOPT_QUOTE, static_cast<curl_slist *>(nullptr));
    setopt(curl, CURLOPT_PREQUOTE, static_cast<curl_slist *>(nullptr));
    setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 0L);
}

template<typename Send>
void FtpJob::post(Send send)
{
    FtpClient *client = m_client;
    QMetaObject::invokeMethod(
        client, [client, send] { send(client); }, Qt::QueuedConnection);
}

void FtpJob::startTransfer()
{
    if (m_started)
        return;
    m_started = true;
    post([](FtpClient *client) { emit client->transferStarted(); });
}

void FtpJob::postCount(qint64 bytes, qint64 total)
{
    // A count never goes back: the bytes read for an upload run ahead of
    // what libcurl reports as sent.
    if (bytes <= m_reported)
        return;
    m_reported = bytes;
    m_sinceProgress.start();
    post([bytes, total](FtpClient *client) { emit client->transferProgress(bytes, total); });
}

qint64 FtpJob::knownTotal(qint64 reported) const
{
    if (m_kind == Kind::Upload)
        return m_size;
    if (reported > 0)
        return reported;
    return m_sizeTold > 0 ? m_sizeTold : -1;
}

bool FtpJob::sizeAsTold()
{
    if (m_sizeTold < 0 || m_sizeTold == m_moved)
        return true;
    m_localError = QStringLiteral("The server told a size of %1 Bytes for %2 but sent %3 Bytes; the local copy stays "
                                  "as it was")
                       .arg(m_sizeTold)
                       .arg(m_file)
                       .arg(m_moved);
    return false;
}

size_t FtpJob::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *job = static_cast<FtpJob *>(self);
    const size_t length = size * count;
    try {
        switch (job->m_kind) {
        case Kind::Listing:
            return job->takeListing(data, length) ? length : 0;
        case Kind::Download:
            job->startTransfer();
            job->m_moved += qint64(length);
            return job->writeLocal(data, length) ? length : 0;
        case Kind::Command:
        case Kind::DirectoryCheck:
        case Kind::Upload:
        case Kind::Info: // libcurl's own header lines for a file's size and time
            return length;
        }
    } catch (...) {
    }
    return 0;
}

bool FtpJob::writeLocal(const char *data, size_t size)
{
    m_pending.append(data, qsizetype(size));
    return m_pending.size() < kWriteSize || flushLocal();
}

bool FtpJob::flushLocal()
{
    if (!m_side && (m_hash || m_copy))
        m_side = std::make_unique<CopyAndHash>(m_hash, m_copy, m_copyPath);
    if (m_side)
        m_side->add(m_pending);
    // A short write gives no reason of its own; writing on until the system
    // refuses gives it (a full disk, a size limit).
    for (qsizetype written = 0; written < m_pending.size();) {
        const qint64 n = m_device->write(m_pending.constData() + written, m_pending.size() - written);
        if (n <= 0) {
            m_localError = QStringLiteral("Cannot write \"%1\": %2").arg(m_path, m_device->errorString());
            return false;
        }
        written += n;
    }
    m_written += m_pending.size();
    // The block now belongs to the other thread as well: the next one gets
    // a buffer of its own.
    m_pending = QByteArray();
    m_pending.reserve(2 * kWriteSize);
    // The page is synced once it is whole, before it takes the old page's
    // place: written out as it grows, and synced in steps on the way.
    startWriteback(m_device, m_written, m_writebackFrom);
    if (!m_syncAhead) {
        if (const auto *file = qobject_cast<QFileDevice *>(m_device); file && file->handle() >= 0)
            m_syncAhead = std::make_unique<SyncAhead>(file->handle());
    }
    if (m_syncAhead)
        m_syncAhead->written(m_written);
    return true;
}

bool FtpJob::syncedAhead()
{
    if (!m_syncAhead)
        return true;
    const QString error = m_syncAhead->finish();
    m_syncAhead.reset();
    if (error.isEmpty())
        return true;
    m_localError = QStringLiteral("Cannot write \"%1\": %2").arg(m_path, error);
    return false;
}

size_t FtpJob::onRead(char *buffer, size_t size, size_t count, void *self)
{
    auto *job = static_cast<FtpJob *>(self);
    try {
        if (job->m_kind != Kind::Upload)
            return 0;
        job->startTransfer();
        const qint64 read = job->readLocal(buffer, qint64(size * count));
        if (read >= 0) {
            job->m_moved += read;
            return size_t(read);
        }
        job->m_localError = QStringLiteral("Cannot read \"%1\": %2").arg(job->m_path, job->m_device->errorString());
    } catch (...) {
    }
    return CURL_READFUNC_ABORT;
}

qint64 FtpJob::readLocal(char *buffer, qint64 size)
{
    if (!m_hash)
        return m_device->read(buffer, size);
    // The file is read a block at a time, and each block goes to the hash's
    // thread while libcurl is handed it piece by piece: taken here, the hash
    // held the upload back by as long as the sending itself took.
    if (m_pendingAt == m_pending.size()) {
        m_pending = QByteArray(kWriteSize, Qt::Uninitialized);
        m_pendingAt = 0;
        const qint64 read = m_device->read(m_pending.data(), kWriteSize);
        if (read < 0)
            return -1;
        m_pending.truncate(qsizetype(read));
        if (read == 0)
            return 0;
        if (!m_side)
            m_side = std::make_unique<CopyAndHash>(m_hash, nullptr, QString());
        m_side->add(m_pending);
    }
    const qint64 n = std::min(size, qint64(m_pending.size() - m_pendingAt));
    std::memcpy(buffer, m_pending.constData() + m_pendingAt, std::size_t(n));
    m_pendingAt += qsizetype(n);
    return n;
}

int FtpJob::onProgress(void *self, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    auto *job = static_cast<FtpJob *>(self);
    if (job->m_cancelled)
        return 1;
    try {
        if (!job->m_started)
            return 0;
        const qint64 bytes = job->m_kind == Kind::Upload ? upNow : downNow;
        if (job->m_sinceProgress.isValid() && job->m_sinceProgress.elapsed() < kProgressIntervalMs)
            return 0;
        job->m_total = job->knownTotal(downTotal);
        job->postCount(bytes, job->m_total);
    } catch (...) {
    }
    return 0;
}

int FtpJob::onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
{
    auto *job = static_cast<FtpJob *>(self);
    try {
        switch (type) {
        case CURLINFO_HEADER_OUT:
            job->postTrail(FtpClient::TrailClient, data, size);
            break;
        case CURLINFO_HEADER_IN:
            job->postTrail(FtpClient::TrailServer, data, size);
            break;
        case CURLINFO_TEXT:
            job->postTrail(FtpClient::TrailInfo, data, size);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return 0;
}

bool FtpJob::takeListing(const char *data, size_t size)
{
    m_partialLine.append(data, qsizetype(size));
    qsizetype start = 0;
    for (qsizetype end; (end = m_partialLine.indexOf('\n', start)) >= 0; start = end + 1) {
        if (++m_listedNames > kMostListingNames) {
            m_localError = QStringLiteral("The server's listing holds more than %1 names: Wrenfold reads no more of it")
                               .arg(kMostListingNames);
            return false;
        }
        postEntry(m_partialLine.sliced(start, end - start));
    }
    m_partialLine.remove(0, start);
    if (m_partialLine.size() <= kLongestListingLine)
        return true;
    m_localError = QStringLiteral("The server's listing holds a line of more than %1 bytes").arg(kLongestListingLine);
    return false;
}

void FtpJob::postEntry(const QByteArray &line)
{
    const QString name = QString::fromUtf8(withoutLineEnd(line));
    if (name.isEmpty() || (m_skipDotEntries && (name == QLatin1String(".") || name == QLatin1String(".."))))
        return;
    post([name](FtpClient *client) { emit client->dirEntry(name); });
}

void FtpJob::postTrail(int direction, const char *data, size_t size)
{
    // The data of a transfer has all moved before the server's reply about
    // it (or a note of libcurl's) comes: the final count goes first, so that
    // the count line of the transfer stands before the lines that follow it.
    if (m_started)
        postCount(m_moved, m_total >= 0 ? m_total : knownTotal(-1));
    const QByteArray text(data, qsizetype(size));
    for (const QByteArray &raw : text.split('\n')) {
        QByteArray line = withoutLineEnd(raw);
        if (direction == FtpClient::TrailInfo)
            line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (direction == FtpClient::TrailClient) {
            const bool password = isPasswordCommand(QString::fromLatin1(line.left(5)));
            m_lastCommand = password ? QByteArrayLiteral("PASS") : line;
            if (password)
                continue;
        }
        if (direction == FtpClient::TrailInfo && !keepNote(line))
            continue;
        // The client's own commands are shown as sent (the password command
        // never is). The server's reply to the password command hides the
        // password where it stands as a word of its own, as when a server
        // repeats a refused password, and so do libcurl's notes; every other
        // reply is shown as the server wrote it, so that a password that is
        // also a word of the dialogue ("Transfer", the user name, a folder)
        // leaves the other replies readable. A refusal keeps the password
        // hidden wherever it stands: it becomes the text of an error.
        const QByteArray hidden = direction == FtpClient::TrailClient ? line : withoutSecret(line);
        if (direction == FtpClient::TrailInfo || (direction == FtpClient::TrailServer && m_lastCommand == "PASS"))
            line = hidden;
        if (direction == FtpClient::TrailServer)
            m_replies.append(line);
        if (direction == FtpClient::TrailServer && m_sizeCommand.get() && m_lastCommand.startsWith("SIZE ") &&
            line.startsWith("213 ")) {
            bool number = false;
            const qint64 told = line.mid(4).trimmed().toLongLong(&number);
            if (number && told >= 0)
                m_sizeTold = told;
        }
        const QString message = QString::fromUtf8(line);
        // A refusal that the request went on after (MDTM on a server without
        // it) is not what made it fail: a later good reply forgets it.
        if (direction == FtpClient::TrailServer && (line.startsWith('4') || line.startsWith('5'))) {
            m_refusal = QString::fromUtf8(hidden);
            m_refusedCommand = QString::fromUtf8(m_lastCommand);
        } else if (direction == FtpClient::TrailServer && line.size() > 3 && line.at(3) == ' ') {
            m_refusal.clear();
            m_refusedCommand.clear();
        }
        post([direction, message](FtpClient *client) { emit client->trail(direction, message); });
    }
}

bool FtpJob::keepNote(const QByteArray &note)
{
    if (opensDataConnection(note)) {
        m_dataConnecting = true;
        return false;
    }
    for (const KeptNote &kept : kKeptNotes) {
        if (!note.startsWith(kept.start))
            continue;
        if (kept.connecting)
            return !m_dataConnecting;
        if (note.startsWith("Connection #"))
            return note.contains("dead");
        return true;
    }
    return false;
}

QByteArray FtpJob::withoutSecret(QByteArray text) const
{
    return maskSecret(std::move(text), m_secret);
}

QByteArray maskSecret(QByteArray text, const QByteArray &secret)
{
    if (secret.isEmpty())
        return text;
    static const QByteArray kMask = QByteArrayLiteral("********");
    for (qsizetype at = 0; (at = text.indexOf(secret, at)) >= 0;) {
        const qsizetype end = at + secret.size();
        const bool wordStart = at == 0 || !isWordByte(text.at(at - 1)) || !isWordByte(secret.front());
        const bool wordEnd = end == text.size() || !isWordByte(text.at(end)) || !isWordByte(secret.back());
        if (wordStart && wordEnd) {
            text.replace(at, secret.size(), kMask);
            at += kMask.size();
        } else {
            at += 1;
        }
    }
    return text;
}

} // namespace wf
