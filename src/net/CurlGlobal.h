#pragma once

namespace wf {

// Tears libcurl's program-wide set-up down at the end. The first network step
// loads and sets libcurl up (curlLibrary()); main() and every test program
// that talks to a server create one of these first and keep it until the
// last FtpClient is gone, so the set-up ends after the last use.
class CurlGlobal
{
public:
    CurlGlobal() = default;
    ~CurlGlobal();

    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

} // namespace wf
