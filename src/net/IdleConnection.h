#pragma once

#include <QString>

#include <curl/curl.h>

#include <optional>

namespace wf {

// Whether the server has closed the control connection of `curl` while it
// sat idle between two actions. A server that drops an idle client first
// says why (FTP's "421 Control connection timed out.") and then closes; on
// an idle control connection nothing else ever arrives unasked. Looks
// without waiting and without taking anything from the connection.
//
// Returns nothing when the connection is open and quiet; otherwise what the
// server said before it closed (empty when it said nothing).
std::optional<QString> idleConnectionClosed(CURL *curl);

} // namespace wf
