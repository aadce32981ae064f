#pragma once

#include "net/PeerIdentity.h"

#include <QByteArray>

#include <optional>

namespace wf {

class CurlHandle;

// Learns who answers at a secure server without logging on to it. The probe
// sets a handle up so that its connection ends right after the TLS handshake
// (its public key pin can never match) or the SSH key exchange (its host key
// check refuses every key): before a user name or a password could be sent,
// and with the certificate or the host key still at hand.
//
// Use: build the probe on a handle without an account, perform one request
// on the handle (it fails, as meant), then read identity(). The handle must
// outlive the probe; the probe must outlive the request.
class PeerProbe
{
public:
    PeerProbe(CurlHandle &handle, Transport transport);
    PeerProbe(const PeerProbe &) = delete;
    PeerProbe &operator=(const PeerProbe &) = delete;

    // The identity the server showed, or nothing when the connection ended
    // before it showed one. Throws wf::Error when it showed a certificate
    // that cannot be read.
    std::optional<PeerIdentity> identity() const;

private:
    static int onHostKey(void *probe, int keyType, const char *key, size_t length);
    std::optional<PeerIdentity> certificate() const;

    CurlHandle &m_handle;
    Transport m_transport;
    // Written on the worker thread during the request, read after it.
    QByteArray m_hostKey;
    int m_hostKeyType = 0;
};

} // namespace wf
