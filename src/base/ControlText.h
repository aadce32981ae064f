#pragma once

#include <QString>

namespace wf {

// Text that came from a server (a file name in a listing, a reply) may hold
// control characters: on a terminal an escape sequence would retitle the
// window, clear the screen or fake other output. These forms show each
// control character instead of letting it act.

// For a terminal: each control character as "\xHH" (C0, DEL and C1).
QString escapedControls(const QString &text);

// For the window's lists: each C0 control character and DEL as its visible
// symbol (U+2400 to U+241F, U+2421), each C1 control character as "\xHH".
QString visibleControls(const QString &text);

} // namespace wf
