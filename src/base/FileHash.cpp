#include "base/FileHash.h"

#include "base/Error.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>

#include <new>

namespace wf {

struct Sha256::State
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    if (!m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_state->context, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

QByteArray Sha256::hexResult()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_state->context, digest, &size);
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
