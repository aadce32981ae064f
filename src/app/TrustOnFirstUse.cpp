/*
 * Decides whether a server identity met at log-on may be trusted, first by the trust file and then
 * by the user. check() reads the whole file at each call and looks for an entry of the same kind,
 * host and port; that entry alone grants or refuses. Only when no entry matches does it ask
 * through UserPrompts. The answer Trust always appends the identity and writes the file back.
 */
#include "app/TrustOnFirstUse.h"

#include "base/Error.h"
#include "base/UserPrompts.h"
#include "model/TrustFile.h"
#include "net/PeerIdentity.h"

#include <QDir>

namespace wf {

namespace {

// The kind as the trust file stores it: TLS for a TLS certificate, SSH for every other kind.
QString kindKey(PeerIdentity::Kind kind)
{
    return kind == PeerIdentity::Kind::TlsCertificate ? QStringLiteral("TLS") : QStringLiteral("SSH");
}

} // namespace

PeerTrust::Grant TrustOnFirstUse::check(const PeerIdentity &peer)
{
    QList<TrustedPeer> stored = loadTrustFile(m_path);
    for (const TrustedPeer &entry : stored) {
        if (entry.kind != kindKey(peer.kind) || entry.port != peer.port ||
            entry.host.compare(peer.host, Qt::CaseInsensitive) != 0)
            continue;
        if (peer.hasFingerprint(entry.fingerprint))
            return Grant::Stored;
        throw Error(QStringLiteral("The %1 of %2 has changed: the trusted fingerprint is %3, the server now shows %4. "
                                   "Someone may be intercepting the connection, so Wrenfold does not log on. If the "
                                   "%1 was replaced on purpose, remove the entry for %2 from %5 and log on again")
                        .arg(peer.kindName(), peer.hostAndPort(), entry.fingerprint, peer.fingerprint,
                             QDir::toNativeSeparators(m_path)));
    }

    switch (m_prompts.askTrust(peer)) {
    case TrustAnswer::Always:
        stored.append({kindKey(peer.kind), peer.host, peer.port, peer.fingerprint});
        try {
            saveTrustFile(m_path, stored);
        } catch (const Error &e) {
            warn(m_prompts, e.message());
            // A failed save still lets this log-on through, but only once, since nothing was
            // stored.
            return Grant::Once;
        }
        return Grant::Always;
    case TrustAnswer::ThisTime:
        return Grant::Once;
    case TrustAnswer::Cancel:
        break;
    }
    throw Error(QStringLiteral("Not logged on: the %1 of %2 was not trusted").arg(peer.kindName(), peer.hostAndPort()));
}

} // namespace wf
