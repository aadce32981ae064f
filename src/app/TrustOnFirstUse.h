#pragma once

#include "net/PeerTrust.h"

#include <QString>

namespace wf {

class UserPrompts;

// The trust rule of both FTP clients: a server identity that no one vouches
// for is trusted when its fingerprint is stored for its host and port in the
// trust file; a stored fingerprint that no longer matches is refused, never
// replaced; an identity seen for the first time is shown to the user, who
// chooses "Trust always" (stored), "Trust this time" or "Cancel".
class TrustOnFirstUse : public PeerTrust
{
public:
    // `path` is the trust file (ProgramFolder + "Wrenfold.trust"), read anew
    // at each check; `prompts` must outlive this object.
    TrustOnFirstUse(const QString &path, UserPrompts &prompts) : m_path(path), m_prompts(prompts) {}

    // Throws wf::Error when the identity is refused or the user cancels, or
    // when the trust file cannot be read. A trust file that cannot be written
    // is shown as a warning, and the identity is then trusted this time only.
    Grant check(const PeerIdentity &peer) override;

private:
    QString m_path;
    UserPrompts &m_prompts;
};

} // namespace wf
