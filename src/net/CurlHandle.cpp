#include "net/CurlHandle.h"

#include "base/Error.h"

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
    m_library.easyCleanup(m_curl);
}

std::unique_ptr<CurlHandle> CurlHandle::freshCopy() const
{
    // The copy's error buffer is its own (the constructor points it there).
    return std::unique_ptr<CurlHandle>(new CurlHandle(m_library.easyDuphandle(m_curl)));
}

CURLcode CurlHandle::perform()
{
    m_error[0] = '\0';
    return m_library.easyPerform(m_curl);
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
