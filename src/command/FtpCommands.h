#pragma once

#include <QString>

#include <functional>

class QStringListModel;

namespace wf {

struct CommandContext;
class FtpClient;
class SessionLog;

// The server steps that the page's client (ftpGet) and the upload's client
// (ftpSend) share.

// Logs `ftp` on with the FTP settings of the Setup in force, makes
// `directory` (or "/" when it is empty) the working directory and lists it
// into `listing`, then adds loggedOnSummary() to the log of the client's
// status lines (lFTPTrace for ftpSend, lTrace for ftpGet). A failure of the FTP client is caught: it is reported as
// the status line "EXCEPTION: " + message in lTrace and in a message box, and
// false is returned. The busy cursor shows meanwhile.
bool logOnAndList(const CommandContext &context, FtpClient &ftp, const QString &directory, QStringListModel &listing);

// The summary line of a Log On that went well, for the log of the client's
// status lines: "INFO: Logged on to 127.0.0.1:21 as bob (plain FTP, not
// encrypted)"; the server as the Host field `hostField` names it, with its
// port, and how the password and files travel.
QString loggedOnSummary(const QString &hostField, const QString &user);

// Whether a log-on to the server the Host field `hostField` names asks
// first, since the password would travel unencrypted: plain FTP to a host
// that is not this machine's loopback, the Setup not set to "don't ask
// again" (`dontAsk`), and not asked yet in this run (`askedThisRun`). A
// field that names no server asks nothing (the log-on fails on its own).
bool asksBeforePlainLogOn(const QString &hostField, bool dontAsk, bool askedThisRun);

// The question asksBeforePlainLogOn() asks, for the server `host`.
QString plainLogOnQuestion(const QString &host);

// Empties `listing` and lists the working directory of `ftp` into it.
void relist(FtpClient &ftp, QStringListModel &listing);

// Logs off with `logOff` after a step of a command failed: the connection
// does not stay open, and the step's failure stays the one reported (the
// caller throws it on). A failure of the log-off itself is not thrown: it
// only adds the status line "EXCEPTION: " + message to `log`.
void logOffAfterFailure(SessionLog &log, const std::function<void()> &logOff);

} // namespace wf
