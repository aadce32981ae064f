#include "net/CurlGlobal.h"

#include "base/Error.h"

#include <curl/curl.h>

namespace wf {

CurlGlobal::CurlGlobal()
{
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw Error(QStringLiteral("Cannot initialise the network library: %1")
                        .arg(QString::fromUtf8(curl_easy_strerror(code))));
}

CurlGlobal::~CurlGlobal()
{
    curl_global_cleanup();
}

} // namespace wf
