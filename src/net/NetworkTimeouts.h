#pragma once

#include <chrono>

namespace wf {

// How long Wrenfold waits on the network, for every server it talks to (FTP
// and the web server that Verify asks): to open a connection, and for a
// reply or a transfer that moves no byte.
inline constexpr std::chrono::seconds kConnectTimeout{30};
inline constexpr std::chrono::seconds kSilenceTimeout{60};

} // namespace wf
