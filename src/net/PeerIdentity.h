#pragma once

#include "net/ServerAddress.h"

#include <QByteArray>
#include <QString>

namespace wf {

// Who answered at the other end of a secure connection, as far as the
// connection itself tells: a TLS certificate or an SSH host key, with the
// fingerprint by which the user can recognise it and Wrenfold can remember it.
struct PeerIdentity
{
    enum class Kind { TlsCertificate, SshHostKey };

    Kind kind = Kind::TlsCertificate;
    QString host;
    int port = 0;
    // The SHA-256 fingerprint in the form the usual tools print it, so that a
    // user can compare it with what the hosting provider publishes: for a
    // certificate, of its DER bytes in hexadecimal pairs ("AB:CD:..."), as
    // `openssl x509 -fingerprint -sha256` shows it; for a host key, "SHA256:"
    // and Base64 without padding, as `ssh-keygen -l` shows it.
    QString fingerprint;
    // Certificate only: the names and the validity as the certificate states them.
    QString subject;
    QString issuer;
    QString validFrom;
    QString validUntil;
    // Host key only: the key's type, such as "ssh-ed25519".
    QString keyType;
    // Why no one vouches for it: what the system's check of the certificate
    // said. Empty for a host key, which nothing else vouches for.
    QString problem;
    // What a later connection is held to, so that it reaches the same peer:
    // for a certificate, libcurl's pin of its public key ("sha256//" and the
    // Base64 hash of the SubjectPublicKeyInfo); for a host key, the Base64
    // SHA-256 hash of the key.
    QByteArray pin;

    QString hostAndPort() const { return joinHostAndPort(host, port); }
    // "certificate" or "host key", for the texts that name it.
    QString kindName() const;
    // True when `text` is this peer's fingerprint (a certificate's
    // hexadecimal digits in either letter case).
    bool hasFingerprint(const QString &text) const;
    // Everything a person needs to decide, in a few lines: what is being
    // asked about and why, the fingerprint, and the names and validity or
    // the key type.
    QString description() const;

    // The identity of the certificate `der` (its DER bytes); the names and
    // dates are those the TLS library read from it. Throws wf::Error when
    // the bytes are not a certificate whose public key can be found.
    static PeerIdentity fromCertificate(const QByteArray &der);
    // The identity of the SSH host key `blob` (its wire form: the type name
    // followed by the key); `fallbackType` names the type when the blob does not.
    static PeerIdentity fromHostKey(const QByteArray &blob, const QString &fallbackType);
};

} // namespace wf
