#pragma once

#include <QByteArray>
#include <QString>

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

// The address httpFetch() asks for: `address` trimmed, with "http://" in
// front when it names no scheme.
QString httpAddressOf(const QString &address);

} // namespace wf
