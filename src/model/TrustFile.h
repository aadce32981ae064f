#pragma once

#include <QList>
#include <QString>

namespace wf {

// A server identity the user chose to trust always: the fingerprint of its
// certificate or host key, for one host and port.
struct TrustedPeer
{
    QString kind; // "TLS" for a certificate, "SSH" for a host key
    QString host;
    int port = 0;
    QString fingerprint;
};

// Writes `peers` to the trust file at `path` (ProgramFolder + "Wrenfold.trust"),
// replacing any file there, like Wrenfold's other files: the root
// "TrustedPeers" with one "Peer" per entry holding "Kind", "Host", "Port" and
// "Fingerprint", through a temporary file that replaces the old one only when
// complete, readable and writable by its owner only. Throws wf::Error naming
// the file and the cause.
void saveTrustFile(const QString &path, const QList<TrustedPeer> &peers);

// The entries of the trust file at `path`, in file order; none when there is
// no file. An entry without a kind, host or fingerprint is left out, so it
// never vouches for anything. Throws wf::Error when the file cannot be read,
// is not well-formed, or holds a port that is not a number.
QList<TrustedPeer> loadTrustFile(const QString &path);

} // namespace wf
