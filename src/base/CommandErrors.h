#pragma once

#include "base/Error.h"
#include "base/UserPrompts.h"

#include <QString>

#include <exception>
#include <functional>

namespace wf {

// The text of the error box for a failure's message: the message with a full
// stop added when its last character sorts after "." (so "Disk full" gets one
// and "File name cannot be blank !" or "(code 550)" do not), except after
// the "]" that closes a failure's code ("... folder www. [FTP error 78]").
QString errorBoxText(const QString &message);

// The general error handler every front end uses: runs a command and shows
// any failure that leaves it in the error box. Returns false when the
// command failed.
bool runCommand(UserPrompts &prompts, const std::function<void()> &command);

} // namespace wf
