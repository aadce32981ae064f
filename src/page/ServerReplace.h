#pragma once

#include <QString>

namespace wf {

class FtpClient;
class SessionLog;

// Replaces the file `remoteName` in the working directory of `ftp` with the
// local file `localPath` so that nobody ever finds it half written:
//
// 1. the file is uploaded under a temporary name beside it, "." + its name +
//    ".wrenfold-part" (Files.html: .Files.html.wrenfold-part);
// 2. the server's size of that copy must equal the local file's size;
// 3. the copy is renamed over the file. A server that refuses to rename onto
//    an existing name gets the old file renamed aside first ("." + name +
//    ".wrenfold-old"), then the copy renamed into place, then the old file
//    deleted; for that short while the file is missing, never partial.
//
// When a step fails, the temporary copy is deleted, an old file moved aside
// is put back, and the error is thrown (wf::Error): the file on the server is
// then as it was. Each step is reported in `log`.
void replaceOnServer(FtpClient &ftp, const QString &localPath, const QString &remoteName, SessionLog &log);

// The temporary name of step 1, in the same server folder as `remoteName`.
QString partNameOf(const QString &remoteName);

} // namespace wf
