#pragma once

#include <QString>

class QStringListModel;

namespace wf {

struct CommandContext;
class FtpClient;

// The server steps that the page's client (ftpGet) and the upload's client
// (ftpSend) share.

// Logs `ftp` on with the FTP settings of the Setup in force, makes
// `directory` (or "/" when it is empty) the working directory and lists it
// into `listing`. A failure of the FTP client is caught: it is reported as
// the status line "EXCEPTION: " + message in lTrace and in a message box, and
// false is returned. The busy cursor shows meanwhile.
bool logOnAndList(const CommandContext &context, FtpClient &ftp, const QString &directory, QStringListModel &listing);

// Empties `listing` and lists the working directory of `ftp` into it.
void relist(FtpClient &ftp, QStringListModel &listing);

} // namespace wf
