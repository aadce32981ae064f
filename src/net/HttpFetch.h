#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace wf {

// Fetches the body of one web address over HTTP or HTTPS, the way a visitor's
// browser would get it, for checking what a web server actually serves.
//
// The address may leave out its scheme ("www.example.com/Files.html" means
// http://). Redirects are followed (at most 10, and only to http or https);
// caches on the way are asked for a fresh copy; HTTPS certificates are
// checked. Connecting gives up after 30 s, and a server that sends nothing
// for 60 s fails the fetch.
//
// Like FtpClient's actions, it returns only when it is done, while the
// calling thread keeps processing its events. It needs a QCoreApplication
// and a CurlGlobal alive. Throws wf::Error, naming the address and the
// cause, when the server cannot be reached or answers with an error status,
// or when the body grows beyond `maxBytes` (a server that never ends its
// answer must not fill the memory).
QByteArray httpFetch(const QString &address, qint64 maxBytes);

// What a HEAD request learnt of an address.
struct HttpHead
{
    bool answered = false; // the server answered with a success status (after redirects)
    bool refused = false;  // it answered with an error status (404 and the like)
    QString problem;       // why not answered, in words
};

// Asks the server of `address` (as httpFetch() reads it) for the head of
// what it serves there, without its body, giving up after `limit` in all.
// Never throws for the address or the network: the result says why.
HttpHead httpHead(const QString &address, std::chrono::seconds limit);

// The address httpFetch() asks for: `address` trimmed, with "http://" in
// front when it names no scheme.
QString httpAddressOf(const QString &address);

} // namespace wf
