#pragma once

#include <QString>

#include <memory>

#include <curl/curl.h>

namespace wf {

// Owns one libcurl easy handle and the buffer into which libcurl writes the
// detail of its last failure. The handle keeps its connections between
// transfers, so a control connection lives as long as its CurlHandle.
// Use it from one thread at a time.
class CurlHandle
{
public:
    // Throws wf::Error when libcurl cannot make a handle.
    CurlHandle();
    // Closes the handle's connections; this may wait for a server's reply.
    ~CurlHandle();

    CurlHandle(const CurlHandle &) = delete;
    CurlHandle &operator=(const CurlHandle &) = delete;

    CURL *get() const { return m_curl; }

    // A new handle with the same options (account, time-outs, trusted
    // identity) and none of this one's connections, for starting over
    // when the server has closed them.
    std::unique_ptr<CurlHandle> freshCopy() const;

    // Sets one option; throws wf::Error when libcurl refuses it.
    template<typename T>
    void set(CURLoption option, T value)
    {
        check(curl_easy_setopt(m_curl, option, value));
    }

    // Runs one transfer with the options set so far. Clears the error detail first.
    CURLcode perform();

    // What libcurl wrote about the last failed perform(); empty when nothing.
    QString errorDetail() const;

    // The text for a failure: libcurl's description of `code`, followed by
    // `detail` in brackets when that adds anything.
    static QString describe(CURLcode code, const QString &detail);

private:
    explicit CurlHandle(CURL *curl);
    void check(CURLcode code);

    CURL *m_curl = nullptr;
    char m_error[CURL_ERROR_SIZE] = {};
};

} // namespace wf
