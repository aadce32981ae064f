#pragma once

#include <QString>

namespace wf {

// What a Setup leaves in the Wrenfold folder once it has reached its server:
// the record of its page as fetched or sent ("Backups/<page>.<Setup>.fetched",
// see PageRecord), or a server identity trusted always for its host and port
// (the trust file). A plain FTP log-on alone leaves nothing behind.
struct SetupTraces
{
    QString programFolder; // ends with a separator
    QString setupName;
    QString pageName; // the Setup's Filename
    QString ftpHost;  // the Setup's FTPHost, as typed
    QString trustFile;
};

// Whether the Setup has left none of those traces: it has most likely never
// been used here (a new install, a new Setup). A record or trust file that
// cannot be read counts as a trace, since it was written once. Never
// throws.
bool neverReachedItsServer(const SetupTraces &setup);

// The words the Main tab's empty status list shows while that is so.
QString firstStartHint();

} // namespace wf
