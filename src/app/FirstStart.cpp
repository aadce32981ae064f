/*
 * Decides whether a Setup has ever reached its server by looking for either trace it would leave:
 * a page record naming a server, or a trusted-peer entry matching its FTP host and port.
 */
#include "app/FirstStart.h"

#include "base/Error.h"
#include "base/FolderPaths.h"
#include "model/TrustFile.h"
#include "net/ServerAddress.h"
#include "page/PageRecord.h"

namespace wf {

namespace {

bool fetchedOrSent(const SetupTraces &setup)
{
    // A page name that is empty or that pageNameProblem objects to is not looked up, and counts as
    // no record.
    if (setup.pageName.isEmpty() || !pageNameProblem(setup.pageName).isEmpty())
        return false;
    return PageRecord(setup.programFolder, setup.setupName, setup.pageName).server().has_value();
}

bool trusted(const SetupTraces &setup)
{
    ServerAddress server;
    try {
        // An FTPHost that does not parse leaves nothing to match in the trust file.
        server = ServerAddress::parse(setup.ftpHost);
    } catch (const Error &) {
        return false; // no server it could have reached
    }
    for (const TrustedPeer &peer : loadTrustFile(setup.trustFile)) {
        // Host names that differ only in letter case match, while the port must be equal.
        if (peer.host.compare(server.host(), Qt::CaseInsensitive) == 0 && peer.port == server.port())
            return true;
    }
    return false;
}

} // namespace

bool neverReachedItsServer(const SetupTraces &setup)
{
    try {
        // Short-circuits, so the trust file is read only when no record was found. An Error from
        // either look counts as a trace.
        return !fetchedOrSent(setup) && !trusted(setup);
    } catch (const Error &) {
        return false;
    }
}

QString firstStartHint()
{
    return QStringLiteral("Start here: fill in the Settings tab, then press 1. Log On. Help > Wrenfold Help (F1) "
                          "explains each step; the demo (scripts/demo) shows the whole road.");
}

} // namespace wf
