#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <type_traits>

#include "net/CurlLibrary.h"

namespace wf {

// Owns one libcurl easy handle, the multi handle that runs its transfers,
// and the buffer into which libcurl writes the detail of its last failure.
// The multi handle keeps the connections between transfers, so a control
// connection lives as long as its CurlHandle. Use it from one thread at a
// time.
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

    // Sets one option; throws wf::Error when libcurl refuses it. libcurl
    // reads a number option as a long (or a curl_off_t) through varargs: an
    // int or a bool would be read wrong on some platforms, so they do not
    // compile here (write 1L).
    template<typename T>
    void set(CURLoption option, T value)
    {
        static_assert(!std::is_same_v<T, int> && !std::is_same_v<T, unsigned> && !std::is_same_v<T, bool> &&
                          !std::is_same_v<T, short> && !std::is_same_v<T, char>,
                      "a libcurl number option takes a long or a curl_off_t");
        check(m_library.easySetopt(m_curl, option, value));
    }

    // Reads one fact about the handle or its last transfer into `value`;
    // false when libcurl has none.
    template<typename T>
    bool info(CURLINFO what, T *value) const
    {
        return m_library.easyGetinfo(m_curl, what, value) == CURLE_OK;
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

    const CurlLibrary &m_library = curlLibrary();
    CURL *m_curl = nullptr;
    CURLM *m_multi = nullptr;
    bool m_added = false; // m_curl is in m_multi
    char m_error[CURL_ERROR_SIZE] = {};
};

// A libcurl string list (FTP commands, HTTP headers), owned for as long as a
// handle uses it.
class CurlStringList
{
public:
    CurlStringList() = default;
    // Throws wf::Error "Out of memory" when libcurl cannot add a line.
    explicit CurlStringList(const QList<QByteArray> &lines);
    ~CurlStringList();
    CurlStringList(CurlStringList &&other) noexcept;
    CurlStringList &operator=(CurlStringList &&other) noexcept;
    CurlStringList(const CurlStringList &) = delete;
    CurlStringList &operator=(const CurlStringList &) = delete;

    // Adds a line at the end; throws as the constructor does.
    void append(const char *line);
    // The list for a handle's option; null when empty.
    curl_slist *get() const { return m_list; }

private:
    curl_slist *m_list = nullptr;
};

} // namespace wf
