#pragma once

namespace wf {

struct PeerIdentity;

// Decides whether a client may log on to a server that no one vouches for:
// one whose TLS certificate the system's store does not verify, or any SSH
// server (nothing vouches for a host key). FtpClient asks it during logOn(),
// on the client's own thread, after it has learnt the peer's identity and
// before it sends the user name and password.
class PeerTrust
{
public:
    // How the peer came to be trusted.
    enum class Grant {
        Stored, // its fingerprint had been stored for this host and port
        Always, // the user trusted it now, and it has been stored
        Once,   // the user trusted it for this log-on only
    };

    virtual ~PeerTrust() = default;

    // Returns how the peer is trusted, or throws wf::Error with the text the
    // user reads when it is not (not trusted, or not the peer trusted before).
    virtual Grant check(const PeerIdentity &peer) = 0;
};

} // namespace wf
