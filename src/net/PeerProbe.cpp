/*
 * Sets a CurlHandle up so that one request ends before authentication, then reads who answered.
 * The constructor picks the setup by transport: for SFTP a static host-key callback gets this
 * probe as its data; otherwise TLS verification is switched off, certificate details are requested
 * and a pin is set. During the request onHostKey() stores the key into the probe's members.
 * identity() reads those afterwards, or the first certificate libcurl reports.
 */
#include "net/PeerProbe.h"

#include "net/CurlHandle.h"

#include <QMap>

namespace wf {

namespace {

// A pin that no public key hashes to: the TLS handshake completes, the check
// of the pin fails, and libcurl drops the connection before the log-on.
constexpr char kImpossiblePin[] = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// Unlisted libcurl key types give "unknown" rather than failing.
QString keyTypeOf(int type)
{
    switch (type) {
    case CURLKHTYPE_RSA1:
        return QStringLiteral("rsa1");
    case CURLKHTYPE_RSA:
        return QStringLiteral("ssh-rsa");
    case CURLKHTYPE_DSS:
        return QStringLiteral("ssh-dss");
    case CURLKHTYPE_ECDSA:
        return QStringLiteral("ecdsa");
    case CURLKHTYPE_ED25519:
        return QStringLiteral("ssh-ed25519");
    default:
        return QStringLiteral("unknown");
    }
}

// The DER bytes of a certificate in PEM form.
QByteArray derOf(const QString &pem)
{
    QByteArray base64;
    for (const QString &line : pem.split(QLatin1Char('\n'))) {
        // Drops the "-----BEGIN/END" marker lines and joins the base64 body.
        if (!line.startsWith(QLatin1String("-----")))
            base64 += line.trimmed().toLatin1();
    }
    // A decoding error gives an empty array, not partial bytes.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace

PeerProbe::PeerProbe(CurlHandle &handle, Transport transport) : m_handle(handle), m_transport(transport)
{
    if (transport == Transport::Sftp) {
        m_handle.set(CURLOPT_SSH_HOSTKEYFUNCTION, static_cast<curl_sshhostkeycallback>(&PeerProbe::onHostKey));
        m_handle.set(CURLOPT_SSH_HOSTKEYDATA, static_cast<void *>(this));
    } else {
        // With verification off, an unverified certificate still completes the handshake, so the
        // pin check is where the connection ends.
        m_handle.set(CURLOPT_SSL_VERIFYPEER, 0L);
        m_handle.set(CURLOPT_SSL_VERIFYHOST, 0L);
        // Keeps the chain readable through CURLINFO_CERTINFO after the request fails.
        m_handle.set(CURLOPT_CERTINFO, 1L);
        m_handle.set(CURLOPT_PINNEDPUBLICKEY, kImpossiblePin);
    }
}

int PeerProbe::onHostKey(void *self, int keyType, const char *key, size_t length)
{
    auto *probe = static_cast<PeerProbe *>(self);
    // No exception may cross libcurl's C frames; a failed copy leaves the members unchanged.
    try {
        probe->m_hostKey = QByteArray(key, qsizetype(length));
        probe->m_hostKeyType = keyType;
    } catch (...) {
    }
    // Every key is refused, so libcurl never reaches authentication.
    return CURLKHMATCH_MISMATCH;
}

std::optional<PeerIdentity> PeerProbe::identity() const
{
    if (m_transport != Transport::Sftp)
        return certificate();
    // Empty means the callback never ran.
    if (m_hostKey.isEmpty())
        return std::nullopt;
    return PeerIdentity::fromHostKey(m_hostKey, keyTypeOf(m_hostKeyType));
}

// The server's own certificate, the first of the chain that libcurl read.
std::optional<PeerIdentity> PeerProbe::certificate() const
{
    curl_certinfo *chain = nullptr;
    if (!m_handle.info(CURLINFO_CERTINFO, &chain) || !chain || chain->num_of_certs < 1)
        return std::nullopt;
    QMap<QString, QString> fields;
    for (const curl_slist *item = chain->certinfo[0]; item; item = item->next) {
        const QString entry = QString::fromUtf8(item->data);
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        // Entries split at their first colon; for a repeated name the later value wins.
        if (colon > 0)
            fields.insert(entry.left(colon), entry.mid(colon + 1));
    }
    // A missing "Cert" entry passes an empty byte array.
    PeerIdentity peer = PeerIdentity::fromCertificate(derOf(fields.value(QStringLiteral("Cert"))));
    peer.subject = fields.value(QStringLiteral("Subject"));
    peer.issuer = fields.value(QStringLiteral("Issuer"));
    peer.validFrom = fields.value(QStringLiteral("Start date"));
    peer.validUntil = fields.value(QStringLiteral("Expire date"));
    return peer;
}

} // namespace wf
