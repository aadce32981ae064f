/*
 * Loads libcurl at run time, gathers the functions the network code calls into one CurlLibrary
 * table, and runs libcurl's global set-up once. curlLibrary() hands out that table, setting up
 * first when needed, and endCurlLibrary() undoes the set-up. Both take the same mutex, so loading,
 * set-up and teardown never overlap.
 */
#include "net/CurlLibrary.h"

#include "base/Error.h"
#include "base/SharedLibrary.h"

#include <memory>
#include <mutex>

namespace wf {

namespace {

// Guards the two values below.
std::mutex curlMutex;
// Null until the first load succeeds; kept after endCurlLibrary(), so libcurl is loaded only once.
std::unique_ptr<CurlLibrary> curlFunctions;
// True only between a successful globalInit and the next endCurlLibrary().
bool curlSetUp = false;

std::unique_ptr<CurlLibrary> loadCurl()
{
    // Never closed: it stays loaded until the program ends. When opening it
    // throws, the next call tries again.
    static const SharedLibrary curl("libcurl.so.4", QStringLiteral("the network library libcurl"));
    const SharedLibrary *library = &curl;
    auto f = std::make_unique<CurlLibrary>();
    f->easyInit = library->function<decltype(f->easyInit)>("curl_easy_init");
    f->easyDuphandle = library->function<decltype(f->easyDuphandle)>("curl_easy_duphandle");
    f->easyCleanup = library->function<decltype(f->easyCleanup)>("curl_easy_cleanup");
    f->easySetopt = library->function<decltype(f->easySetopt)>("curl_easy_setopt");
    f->easyGetinfo = library->function<decltype(f->easyGetinfo)>("curl_easy_getinfo");
    f->multiInit = library->function<decltype(f->multiInit)>("curl_multi_init");
    f->multiCleanup = library->function<decltype(f->multiCleanup)>("curl_multi_cleanup");
    f->multiAddHandle = library->function<decltype(f->multiAddHandle)>("curl_multi_add_handle");
    f->multiRemoveHandle = library->function<decltype(f->multiRemoveHandle)>("curl_multi_remove_handle");
    f->multiPerform = library->function<decltype(f->multiPerform)>("curl_multi_perform");
    f->multiPoll = library->function<decltype(f->multiPoll)>("curl_multi_poll");
    f->multiTimeout = library->function<decltype(f->multiTimeout)>("curl_multi_timeout");
    f->multiFdset = library->function<decltype(f->multiFdset)>("curl_multi_fdset");
    f->multiInfoRead = library->function<decltype(f->multiInfoRead)>("curl_multi_info_read");
    f->easyStrerror = library->function<decltype(f->easyStrerror)>("curl_easy_strerror");
    f->slistAppend = library->function<decltype(f->slistAppend)>("curl_slist_append");
    f->slistFreeAll = library->function<decltype(f->slistFreeAll)>("curl_slist_free_all");
    f->versionInfo = library->function<decltype(f->versionInfo)>("curl_version_info");
    f->globalInit = library->function<decltype(f->globalInit)>("curl_global_init");
    f->globalCleanup = library->function<decltype(f->globalCleanup)>("curl_global_cleanup");
    return f;
}

} // namespace

const CurlLibrary &curlLibrary()
{
    const std::lock_guard<std::mutex> lock(curlMutex);
    // A load that throws leaves this null, so the next call loads again.
    if (!curlFunctions)
        curlFunctions = loadCurl();
    // A failed globalInit throws with this still false, so the next call tries the set-up again.
    // After endCurlLibrary(), a later call sets up again with the kept table.
    if (!curlSetUp) {
        const CURLcode code = curlFunctions->globalInit(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK)
            throw Error(QStringLiteral("Cannot initialise the network library: %1")
                            .arg(QString::fromUtf8(curlFunctions->easyStrerror(code))));
        curlSetUp = true;
    }
    return *curlFunctions;
}

void endCurlLibrary()
{
    const std::lock_guard<std::mutex> lock(curlMutex);
    // curlFunctions is never null here, since curlSetUp is set only after a load. A second call,
    // or one before any set-up, does nothing.
    if (curlSetUp)
        curlFunctions->globalCleanup();
    curlSetUp = false;
}

} // namespace wf
