#include "base/FileHash.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/SharedLibrary.h"
#include "base/Task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

static_assert(OPENSSL_VERSION_MAJOR == 3, "the crypto library is loaded as libcrypto.so.3");

namespace wf {

namespace {

constexpr const char *kCryptoSoname = "libcrypto.so.3";

QString cryptoLibraryName()
{
    return QStringLiteral("the crypto library libcrypto");
}

std::atomic<CryptoForTest> cryptoForTest = CryptoForTest::Normal;

// The functions of the system's crypto library that SHA-256 needs. It is
// loaded by the first hash, not when the program starts, which it would
// otherwise slow down.
struct CryptoLibrary
{
    EVP_MD_CTX *(*newContext)();
    void (*freeContext)(EVP_MD_CTX *);
    const EVP_MD *(*sha256)();
    int (*init)(EVP_MD_CTX *, const EVP_MD *, ENGINE *);
    int (*update)(EVP_MD_CTX *, const void *, size_t);
    int (*finish)(EVP_MD_CTX *, unsigned char *, unsigned int *);

    explicit CryptoLibrary(const SharedLibrary &library)
    {
        newContext = library.function<decltype(newContext)>("EVP_MD_CTX_new");
        freeContext = library.function<decltype(freeContext)>("EVP_MD_CTX_free");
        sha256 = library.function<decltype(sha256)>("EVP_sha256");
        init = library.function<decltype(init)>("EVP_DigestInit_ex");
        update = library.function<decltype(update)>("EVP_DigestUpdate");
        finish = library.function<decltype(finish)>("EVP_DigestFinal_ex");
    }
};

// The crypto library's functions, or nothing when the system cannot load
// it (or it lacks one of them): then Qt's own SHA-256 computes the same
// hashes, only slower. Tried once; never closed. Function-local statics are
// made once, by one thread.
const CryptoLibrary *crypto()
{
    switch (cryptoForTest.load()) {
    case CryptoForTest::Normal:
        break;
    case CryptoForTest::Unloadable:
        return nullptr;
    case CryptoForTest::Failing:
        throw Error(QStringLiteral("Cannot compute a SHA-256: the hash failed for a test"));
    }
    static const std::unique_ptr<const CryptoLibrary> functions = []() -> std::unique_ptr<const CryptoLibrary> {
        try {
            static const SharedLibrary library(kCryptoSoname, cryptoLibraryName());
            return std::make_unique<const CryptoLibrary>(library);
        } catch (const Error &) {
            return nullptr;
        }
    }();
    return functions.get();
}

} // namespace

void setCryptoForTest(CryptoForTest mode)
{
    cryptoForTest = mode;
}

struct Sha256::State
{
    const CryptoLibrary *crypto = wf::crypto();
    EVP_MD_CTX *context = crypto ? crypto->newContext() : nullptr;
    std::optional<QCryptographicHash> portable;
    ~State()
    {
        if (context)
            crypto->freeContext(context);
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    if (!m_state->crypto) {
        m_state->portable.emplace(QCryptographicHash::Sha256);
        return;
    }
    if (!m_state->context || m_state->crypto->init(m_state->context, m_state->crypto->sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    if (m_state->portable)
        m_state->portable->addData(bytes);
    else
        m_state->crypto->update(m_state->context, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QByteArray Sha256::hexResult()
{
    if (m_state->portable)
        return m_state->portable->result().toHex();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    m_state->crypto->finish(m_state->context, digest, &size);
    return QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex();
}

namespace {

// The SHA-256 of what is left to read of `file`, a megabyte at a time;
// nothing when it cannot be read, with the system's reason in `reason`, or
// when `goOn`, asked before each block, says to stop.
std::optional<QByteArray> sha256OfOpen(QFile &file, QString &reason, const std::function<bool()> &goOn = {})
{
    Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (goOn && !goOn())
            return std::nullopt;
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0) {
            reason = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            return hash.hexResult();
        hash.add(QByteArrayView(block.constData(), n));
    }
}

} // namespace

std::optional<QByteArray> sha256OfPath(const QString &path, QString &reason)
{
    QFile file;
    if (QString problem = openRegularFile(file, path, QIODevice::Unbuffered); !problem.isEmpty()) {
        reason = std::move(problem);
        return std::nullopt;
    }
    return sha256OfOpen(file, reason);
}

QByteArray sha256OfFile(const QString &path)
{
    QString reason;
    const std::optional<QByteArray> hash = sha256OfPath(path, reason);
    if (!hash)
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
    return *hash;
}

namespace {

// What tells whether the file at a path is still the one that was opened,
// as it was: which file it is, its size and its times. Zero where the
// system tells none.
struct FileSignature
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;

    bool operator==(const FileSignature &) const = default;
};

#ifdef Q_OS_UNIX
FileSignature signatureOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}
#endif

std::optional<FileSignature> signatureOfPath(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return signatureOf(info);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return FileSignature{0, 0, info.size(), info.lastModified().toMSecsSinceEpoch(),
                         info.metadataChangeTime().toMSecsSinceEpoch()};
#endif
}

// The signature of the open `file`, found at `path`.
std::optional<FileSignature> signatureOfOpen(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(path);
    struct stat info;
    if (fstat(file.handle(), &info) != 0)
        return std::nullopt;
    return signatureOf(info);
#else
    Q_UNUSED(file);
    return signatureOfPath(path);
#endif
}

} // namespace

struct FileHashAhead::State
{
    QString path;
    QFile file;
    std::optional<FileSignature> opened;
    std::optional<QByteArray> hash;
    QString reason;
    bool checked = false; // found the file as it was opened, with the hash taken

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool stop = false;
    std::unique_ptr<Task> task;

    // Between blocks: waits while held; false once asked to stop.
    bool goOn()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !held || stop; });
        return !stop;
    }
    void unchanged() const
    {
        if (!opened || signatureOfPath(path) != opened)
            throw Error(QStringLiteral("%1 was changed by another program while Wrenfold read it")
                            .arg(QDir::toNativeSeparators(path)));
    }
};

FileHashAhead::FileHashAhead(const QString &path) : m_state(std::make_unique<State>())
{
    State &state = *m_state;
    state.path = path;
    if (QString problem = openRegularFile(state.file, path, QIODevice::Unbuffered); !problem.isEmpty()) {
        state.reason = std::move(problem);
        return;
    }
    state.opened = signatureOfOpen(state.file, path);
    try {
        state.task = std::make_unique<Task>(
            [&state] { state.hash = sha256OfOpen(state.file, state.reason, [&state] { return state.goOn(); }); });
    } catch (const Error &) {
        // Without a thread of its own the hash is taken by result().
    }
}

FileHashAhead::~FileHashAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
        m_state->changed.notify_all();
    }
    m_state->task.reset();
}

void FileHashAhead::hold(bool held)
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->held = held;
    m_state->changed.notify_all();
}

void FileHashAhead::checkUnchanged() const
{
    m_state->unchanged();
}

QByteArray FileHashAhead::result()
{
    State &state = *m_state;
    if (state.checked)
        return *state.hash;
    hold(false);
    if (state.task) {
        // What the hash threw (the crypto library missing, memory short) is
        // thrown here, on the thread that asks for the result.
        const std::unique_ptr<Task> task = std::move(state.task);
        task->wait();
    } else if (state.file.isOpen() && !state.hash && state.reason.isEmpty())
        state.hash = sha256OfOpen(state.file, state.reason);
    if (!state.hash)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(state.path), state.reason));
    state.unchanged();
    state.checked = true;
    return *state.hash;
}

} // namespace wf
