#pragma once

#include "net/FtpClient.h"

#include <QString>

#include <functional>
#include <optional>

namespace wf {

class FileHashAhead;
class SessionLog;

// Replaces the file `remoteName` in the working directory of `ftp` with the
// local file `localPath` so that nobody ever finds it half written, and so
// that two sendings of one file at the same time cannot both claim it:
//
// 1. the file is uploaded under a temporary name of this sending's own
//    beside it (see partNameOf());
// 2. the server's size of that copy must equal the local file's size;
// 3. the file on the server must still be the one that stood there before
//    the upload began: one that changed meanwhile was put there by another
//    upload, and is not overwritten;
// 4. the copy is renamed over the file. A server that refuses to rename onto
//    an existing name gets the old file renamed aside first (see
//    asideNameOf()), then the copy renamed into place, then the old file
//    deleted; for that short while the file is missing, never partial.
//    After each rename the server is looked at: a rename happened when its
//    source name is gone, whatever the server answered (an answer lost with
//    the connection may belong to a rename that was carried out, and a
//    server may answer that it renamed what it left in place);
// 5. the file now in place must have the size of the copy, and its SHA-256
//    where the server tells it (FtpClient::sha256Of()), else the copy's
//    modification time where the server tells that: otherwise another
//    upload replaced it right after this one.
//
// When a step up to 4 fails, an old file moved aside whose place is empty is
// put back, the temporary copy is deleted, and the server is looked at once
// more: the error thrown (wf::Error) ends with what the server then holds,
// in the words of the last line reported ("Files.html on the server is
// unchanged", "... is missing on the server; the one that stood there is
// kept as ...", "What the server holds as ... is not known: ..." when the
// server cannot be reached). A failure in step 5 throws too: what was sent
// is not what the server holds, or cannot be looked at. Each step is
// reported in `log`. Returns what the server tells of the file in place.
// With `hash`, taken of the local file since before the upload (held back
// while the file is sent), step 2 also fails for a local file that another
// program changed meanwhile, since the copy may hold some of each version.
// With `sha256` (hex: what the file held when it was read before), step 2
// also fails when the bytes sent, hashed as they left, have another SHA-256.
// With `mayRename`, asked after step 3, just before the rename that replaces
// the file (what it throws fails the step): when it says no, the copy is
// deleted, the server is looked at as after a failure, and nothing is
// returned; the file on the server stays as it was.
std::optional<RemoteFileInfo> replaceOnServer(FtpClient &ftp, const QString &localPath, const QString &remoteName,
                                              SessionLog &log, FileHashAhead *hash = nullptr,
                                              const QByteArray &sha256 = QByteArray(),
                                              const std::function<bool()> &mayRename = {});

// A temporary name for one sending of `remoteName`, in the same server
// folder: "." + its name + "." + this process's id + "-" + a random part +
// ".wrenfold-part" (Files.html: .Files.html.4711-9f3c01ab.wrenfold-part).
// Each call gives another name.
QString partNameOf(const QString &remoteName);

// Whether `name`, in the same folder as `remoteName`, is a temporary copy
// that a sending of `remoteName` makes (of any process, and of the earlier
// ".Files.html.wrenfold-part" too).
bool isPartNameOf(const QString &name, const QString &remoteName);

// The file that a transfer of `remoteName` moves, as the user knows it: the
// last part of the name, and for a temporary copy of a sending (see
// partNameOf()) the name of the file it replaces ("big-2.0.0.zip" for
// ".big-2.0.0.zip.4711-9f3c01ab.wrenfold-part").
QString shownNameOf(const QString &remoteName);

// Where step 4 moves the old file aside: "." + its name + ".wrenfold-old".
QString asideNameOf(const QString &remoteName);

} // namespace wf
