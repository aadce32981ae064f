#pragma once

namespace wf {

// Sets libcurl up for the whole program and tears it down again. Exactly one
// lives at a time: main() and every test program that talks to a server
// create it first, before any other thread starts and before the first
// FtpClient, and keep it until the last FtpClient is gone.
class CurlGlobal
{
public:
    // Throws wf::Error when libcurl cannot be initialised.
    CurlGlobal();
    ~CurlGlobal();

    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
};

} // namespace wf
