#include "net/PeerIdentity.h"

#include "base/Error.h"

#include <QCryptographicHash>

#include <optional>

namespace wf {

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// One element of DER: its tag, and where it begins, where its content
// begins and where it ends in the bytes.
struct DerElement
{
    quint8 tag;
    qsizetype begin;
    qsizetype content;
    qsizetype end;
};

// The element that begins at `at` and must end by `limit`, or nothing when
// the bytes do not hold one. The bytes come from the server, so every length
// is checked against what is there.
std::optional<DerElement> readElement(const QByteArray &der, qsizetype at, qsizetype limit)
{
    if (at < 0 || limit > der.size() || limit - at < 2)
        return std::nullopt;
    const auto tag = quint8(der[at]);
    if ((tag & 0x1f) == 0x1f) // a tag of several bytes; none occurs in the part read here
        return std::nullopt;
    qsizetype position = at + 1;
    const auto first = quint8(der[position++]);
    qsizetype length = first;
    if (first >= 0x80) {
        const int count = first & 0x7f;
        if (count == 0 || count > 4 || limit - position < count)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | quint8(der[position++]);
    }
    if (length > limit - position)
        return std::nullopt;
    return DerElement{tag, at, position, position + length};
}

constexpr quint8 kSequence = 0x30;
constexpr quint8 kExplicitVersion = 0xa0;

// The SubjectPublicKeyInfo of a certificate, whole: the bytes that libcurl's
// public key pin is a hash of. In the certificate's "tbsCertificate" it
// follows the optional version, the serial number, the signature algorithm,
// the issuer, the validity and the subject.
QByteArray subjectPublicKeyInfo(const QByteArray &der)
{
    const auto certificate = readElement(der, 0, der.size());
    if (!certificate || certificate->tag != kSequence)
        return {};
    const auto tbs = readElement(der, certificate->content, certificate->end);
    if (!tbs || tbs->tag != kSequence)
        return {};
    auto element = readElement(der, tbs->content, tbs->end);
    if (element && element->tag == kExplicitVersion)
        element = readElement(der, element->end, tbs->end);
    for (int skipped = 0; element && skipped < 5; ++skipped)
        element = readElement(der, element->end, tbs->end);
    if (!element || element->tag != kSequence)
        return {};
    return der.sliced(element->begin, element->end - element->begin);
}

// The type name at the start of an SSH key's wire form: a 32-bit length and
// that many printable characters.
QString keyTypeName(const QByteArray &blob)
{
    if (blob.size() < 4)
        return {};
    const quint32 length = (quint32(quint8(blob[0])) << 24) | (quint32(quint8(blob[1])) << 16) |
                           (quint32(quint8(blob[2])) << 8) | quint32(quint8(blob[3]));
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4))
        return {};
    const QByteArray name = blob.sliced(4, qsizetype(length));
    for (const char c : name) {
        if (c <= ' ' || c > '~')
            return {};
    }
    return QString::fromLatin1(name);
}

} // namespace

QString PeerIdentity::kindName() const
{
    return kind == Kind::TlsCertificate ? QStringLiteral("certificate") : QStringLiteral("host key");
}

bool PeerIdentity::hasFingerprint(const QString &text) const
{
    const Qt::CaseSensitivity sensitivity = kind == Kind::TlsCertificate ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return !text.isEmpty() && text.compare(fingerprint, sensitivity) == 0;
}

QString PeerIdentity::description() const
{
    QString text;
    if (kind == Kind::TlsCertificate) {
        text = QStringLiteral("The certificate of %1 is not verified by the system's certificate store (%2).\n"
                              "SHA-256 fingerprint: %3\nSubject: %4\nIssuer: %5\nValid from %6 until %7")
                   .arg(hostAndPort(), problem, fingerprint, subject, issuer, validFrom, validUntil);
    } else {
        text = QStringLiteral("The SSH host key of %1 is not known to Wrenfold.\nKey type: %2\nSHA-256 fingerprint: %3")
                   .arg(hostAndPort(), keyType, fingerprint);
    }
    return text + QStringLiteral("\nTrust it only if you know that this fingerprint is your server's.");
}

PeerIdentity PeerIdentity::fromCertificate(const QByteArray &der)
{
    const QByteArray publicKey = subjectPublicKeyInfo(der);
    if (publicKey.isEmpty())
        throw Error(QStringLiteral("The server's certificate cannot be read"));
    PeerIdentity peer;
    peer.kind = Kind::TlsCertificate;
    peer.fingerprint = QString::fromLatin1(sha256(der).toHex(':').toUpper());
    peer.pin = "sha256//" + sha256(publicKey).toBase64();
    return peer;
}

PeerIdentity PeerIdentity::fromHostKey(const QByteArray &blob, const QString &fallbackType)
{
    PeerIdentity peer;
    peer.kind = Kind::SshHostKey;
    const QByteArray hash = sha256(blob);
    peer.fingerprint = QStringLiteral("SHA256:") + QString::fromLatin1(hash.toBase64(QByteArray::OmitTrailingEquals));
    peer.pin = hash.toBase64();
    const QString type = keyTypeName(blob);
    peer.keyType = type.isEmpty() ? fallbackType : type;
    return peer;
}

} // namespace wf
