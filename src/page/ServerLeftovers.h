#pragma once

#include <QDateTime>
#include <QStringList>

#include <chrono>

namespace wf {

class FtpClient;
class SessionLog;

// How old a temporary copy of replaceOnServer() must be before it counts as
// left over: a sending that is still running keeps writing its copy, or
// renames it within seconds of the last byte, so a copy this old belongs to
// a sending that was interrupted. The margin also covers a server whose clock
// runs somewhat behind.
inline constexpr std::chrono::minutes kLeftoverAge{10};

// Puts right what interrupted sendings of `remoteName` (see replaceOnServer())
// left in the working directory of `ftp`, whose names are `names`:
//
// - when `remoteName` is missing and its copy moved aside is there (a sending
//   stopped between its two renames), the copy is renamed back first;
// - temporary copies, and a copy moved aside beside a file that is in place,
//   are deleted when the server's time of them is more than kLeftoverAge
//   before `now`. Younger ones, and those whose time the server does not
//   tell, may belong to a sending that runs right now: they are left.
//
// Each step is reported in `log`; a copy that cannot be deleted is reported
// there too, and the rest goes on. `names` shows the working directory only:
// for a file in a folder below it (a name with "/") the file and its copy
// moved aside are asked for by name, and its temporary copies, whose names
// only a listing of that folder would show, are left.
// Returns whether anything on the server changed. Throws wf::Error when the
// file cannot be put back (it is then still missing), or when the server
// cannot tell whether a file in a folder below is there.
bool tidyAfterInterruptedSends(FtpClient &ftp, const QString &remoteName, const QStringList &names,
                               const QDateTime &now, SessionLog &log);

} // namespace wf
