#include "base/FileHash.h"

#include "base/Error.h"
#include "base/SharedLibrary.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

#include <new>

static_assert(OPENSSL_VERSION_MAJOR == 3, "the crypto library is loaded as libcrypto.so.3");

namespace wf {

namespace {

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

    CryptoLibrary()
    {
        // Never closed; a failure to open it throws, and the next hash
        // tries again. Function-local statics are made once, by one thread.
        static const SharedLibrary library("libcrypto.so.3", QStringLiteral("the crypto library libcrypto"));
        newContext = library.function<decltype(newContext)>("EVP_MD_CTX_new");
        freeContext = library.function<decltype(freeContext)>("EVP_MD_CTX_free");
        sha256 = library.function<decltype(sha256)>("EVP_sha256");
        init = library.function<decltype(init)>("EVP_DigestInit_ex");
        update = library.function<decltype(update)>("EVP_DigestUpdate");
        finish = library.function<decltype(finish)>("EVP_DigestFinal_ex");
    }
};

const CryptoLibrary &crypto()
{
    static const CryptoLibrary functions;
    return functions;
}

} // namespace

struct Sha256::State
{
    const CryptoLibrary &crypto = wf::crypto();
    EVP_MD_CTX *context = crypto.newContext();
    ~State() { crypto.freeContext(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    if (!m_state->context || m_state->crypto.init(m_state->context, m_state->crypto.sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    m_state->crypto.update(m_state->context, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    m_state->crypto.finish(m_state->context, digest, &size);
    return QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex();
}

std::optional<QByteArray> sha256OfPath(const QString &path, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return std::nullopt;
    }
    Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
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

QByteArray sha256OfFile(const QString &path)
{
    QString reason;
    const std::optional<QByteArray> hash = sha256OfPath(path, reason);
    if (!hash)
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
    return *hash;
}

} // namespace wf
