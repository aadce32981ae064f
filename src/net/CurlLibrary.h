#pragma once

#include <curl/curl.h>

namespace wf {

// The libcurl functions Wrenfold calls. The library is loaded by the first
// network step, not when the program starts: with its TLS, Kerberos, LDAP and
// SSH libraries it would add a third to the time the window takes to show.
struct CurlLibrary
{
    CURL *(*easyInit)();
    CURL *(*easyDuphandle)(CURL *);
    void (*easyCleanup)(CURL *);
    CURLcode (*easySetopt)(CURL *, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...);
    CURLM *(*multiInit)();
    CURLMcode (*multiCleanup)(CURLM *);
    CURLMcode (*multiAddHandle)(CURLM *, CURL *);
    CURLMcode (*multiRemoveHandle)(CURLM *, CURL *);
    CURLMcode (*multiPerform)(CURLM *, int *);
    CURLMcode (*multiPoll)(CURLM *, curl_waitfd *, unsigned int, int, int *);
    CURLMcode (*multiTimeout)(CURLM *, long *);
    CURLMcode (*multiFdset)(CURLM *, fd_set *, fd_set *, fd_set *, int *);
    CURLMsg *(*multiInfoRead)(CURLM *, int *);
    const char *(*easyStrerror)(CURLcode);
    curl_slist *(*slistAppend)(curl_slist *, const char *);
    void (*slistFreeAll)(curl_slist *);
    curl_version_info_data *(*versionInfo)(CURLversion);
    CURLcode (*globalInit)(long);
    void (*globalCleanup)();
};

// libcurl, loaded and set up for the whole program on the first call (from
// any thread; the calls are serialised). Throws wf::Error when the library
// cannot be loaded or set up; a later call tries again.
const CurlLibrary &curlLibrary();

// Tears libcurl's set-up down when a call set it up (CurlGlobal's end); the
// next call of curlLibrary() sets it up again.
void endCurlLibrary();

} // namespace wf
