#include "net/CurlHandle.h"

#include "base/Error.h"

#include <algorithm>
#include <utility>

namespace wf {

CurlHandle::CurlHandle() : CurlHandle(curlLibrary().easyInit())
{}

CurlHandle::CurlHandle(CURL *curl) : m_curl(curl)
{
    if (!m_curl)
        throw Error(QStringLiteral("Cannot create a network connection handle"));
    check(m_library.easySetopt(m_curl, CURLOPT_ERRORBUFFER, m_error));
}

CurlHandle::~CurlHandle()
{
    // The multi handle holds the connections: its end closes them.
    if (m_multi) {
        if (m_added)
            m_library.multiRemoveHandle(m_multi, m_curl);
        m_library.multiCleanup(m_multi);
    }
    m_library.easyCleanup(m_curl);
}

std::unique_ptr<CurlHandle> CurlHandle::freshCopy() const
{
    // The copy's error buffer is its own (the constructor points it there).
    return std::unique_ptr<CurlHandle>(new CurlHandle(m_library.easyDuphandle(m_curl)));
}

// What curl_easy_perform() does, with one difference: libcurl at times goes
// on to a step with nothing to wait for (the data connection of an FTP
// transfer, after the server's reply to EPSV), and its own loop then slept
// until its next look, up to a second later: in about one send in ten of a
// large page, and in many of the tests' transfers. Here it is run again at
// once. The handle stays in the multi handle after its transfer, so that
// what it tells of that transfer (its connection among it) can still be
// read.
CURLcode CurlHandle::perform()
{
    m_error[0] = '\0';
    if (!m_multi) {
        m_multi = m_library.multiInit();
        if (!m_multi)
            return CURLE_OUT_OF_MEMORY;
    }
    if (m_added)
        m_library.multiRemoveHandle(m_multi, m_curl);
    m_added = m_library.multiAddHandle(m_multi, m_curl) == CURLM_OK;
    if (!m_added)
        return CURLE_FAILED_INIT;
    // As curl_easy_perform() answers a failure of the multi handle itself.
    const auto failed = [](CURLMcode code) {
        return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
    };
    for (;;) {
        int running = 0;
        if (const CURLMcode code = m_library.multiPerform(m_multi, &running); code != CURLM_OK)
            return failed(code);
        if (running == 0)
            break;
        long timeout = -1;
        m_library.multiTimeout(m_multi, &timeout);
        fd_set reading;
        fd_set writing;
        fd_set failing;
        FD_ZERO(&reading);
        FD_ZERO(&writing);
        FD_ZERO(&failing);
        int highest = -1;
        m_library.multiFdset(m_multi, &reading, &writing, &failing, &highest);
        // Nothing to wait for and no time set: look again almost at once.
        constexpr long kLongestWaitMs = 1000;
        const long wait = highest < 0 ? std::min(timeout < 0 ? 1L : timeout, 1L)
                                      : (timeout < 0 ? kLongestWaitMs : std::min(timeout, kLongestWaitMs));
        if (const CURLMcode code = m_library.multiPoll(m_multi, nullptr, 0, int(wait), nullptr); code != CURLM_OK)
            return failed(code);
    }
    CURLcode result = CURLE_OK;
    int waiting = 0;
    while (CURLMsg *message = m_library.multiInfoRead(m_multi, &waiting)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl)
            result = message->data.result;
    }
    return result;
}

QString CurlHandle::errorDetail() const
{
    return QString::fromUtf8(m_error).trimmed();
}

QString CurlHandle::describe(CURLcode code, const QString &detail)
{
    QString text = QString::fromUtf8(curlLibrary().easyStrerror(code));
    if (!detail.isEmpty() && detail != text)
        text += QStringLiteral(" (%1)").arg(detail);
    return text;
}

void CurlHandle::check(CURLcode code)
{
    if (code != CURLE_OK)
        throw Error(QStringLiteral("Cannot set up the connection: %1")
                        .arg(QString::fromUtf8(curlLibrary().easyStrerror(code))));
}

CurlStringList::CurlStringList(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines)
        append(line.constData());
}

CurlStringList::~CurlStringList()
{
    if (m_list)
        curlLibrary().slistFreeAll(m_list);
}

CurlStringList::CurlStringList(CurlStringList &&other) noexcept : m_list(std::exchange(other.m_list, nullptr))
{}

CurlStringList &CurlStringList::operator=(CurlStringList &&other) noexcept
{
    if (this != &other) {
        if (m_list)
            curlLibrary().slistFreeAll(m_list);
        m_list = std::exchange(other.m_list, nullptr);
    }
    return *this;
}

void CurlStringList::append(const char *line)
{
    curl_slist *longer = curlLibrary().slistAppend(m_list, line);
    if (!longer)
        throw Error(QStringLiteral("Out of memory"));
    m_list = longer;
}

} // namespace wf
