/*
 * Fetches a web address's body, or only its head, over HTTP or HTTPS with libcurl, running the
 * blocking perform() through runOnWorkerThread. Both requests first pass the address through
 * httpAddressOf() and reject anything that is not http or https with a host. httpFetch() throws
 * wf::Error on any failure, while httpHead() puts the reason in its result. The body is gathered
 * by append() into a Body bounded by maxBytes.
 */
#include "net/HttpFetch.h"

#include "base/Error.h"
#include "net/CurlHandle.h"
#include "net/NetworkTimeouts.h"
#include "net/WorkerThread.h"

#include <QUrl>

namespace wf {

namespace {

// libcurl's timeout options take seconds as long, so the shared chrono durations become counts
// here.
constexpr long kConnectTimeoutSeconds = kConnectTimeout.count();
constexpr long kSilenceTimeoutSeconds = kSilenceTimeout.count();
constexpr long kMaxRedirects = 10;

// The body as it arrives, up to its bound.
struct Body
{
    QByteArray bytes;
    qint64 maxBytes = 0;
    // Lets httpFetch() tell a body cut off at its bound from a network failure, since libcurl
    // reports both as a failed code.
    bool tooLarge = false;
};

// The libcurl write callback: appends to the Body behind `target`; refusing
// the bytes beyond its bound ends the transfer.
size_t append(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<Body *>(target);
    try {
        // Example: with maxBytes 1000 and 900 bytes held, a chunk of 200 is refused whole, so the
        // body never exceeds the bound; returning 0 makes libcurl end the transfer with a write
        // error.
        if (body->bytes.size() + qint64(size * count) > body->maxBytes) {
            body->tooLarge = true;
            return 0;
        }
        body->bytes.append(data, qsizetype(size * count));
        return size * count;
    } catch (...) {
        return 0;
    }
}

} // namespace

QString httpAddressOf(const QString &address)
{
    const QString trimmed = address.trimmed();
    return trimmed.contains(QStringLiteral("://")) ? trimmed : QStringLiteral("http://") + trimmed;
}

QByteArray httpFetch(const QString &address, qint64 maxBytes)
{
    const QString shown = httpAddressOf(address);
    // StrictMode makes a malformed address invalid rather than quietly repaired, so isValid()
    // catches it.
    const QUrl url(shown, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Error(QStringLiteral("\"%1\" is not a web address").arg(shown));

    CurlHandle handle;
    // The list must outlive perform(), because libcurl keeps only a pointer to it.
    const CurlStringList headers(QList<QByteArray>{"Cache-Control: no-cache", "Pragma: no-cache"});
    Body body;
    body.maxBytes = maxBytes;
    handle.set(CURLOPT_URL, url.toEncoded().constData());
    handle.set(CURLOPT_NOSIGNAL, 1L);
    // The redirect limit keeps a redirect from leading to file: or any scheme other than http and
    // https.
    handle.set(CURLOPT_PROTOCOLS_STR, "http,https");
    handle.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    handle.set(CURLOPT_FOLLOWLOCATION, 1L);
    handle.set(CURLOPT_MAXREDIRS, kMaxRedirects);
    // An HTTP status of 400 or above becomes CURLE_HTTP_RETURNED_ERROR rather than a body.
    handle.set(CURLOPT_FAILONERROR, 1L);
    handle.set(CURLOPT_HTTPHEADER, headers.get());
    handle.set(CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    handle.set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // At least 1 byte per second over the silence time-out: a server that sends nothing for that
    // long fails the transfer.
    handle.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    handle.set(CURLOPT_LOW_SPEED_TIME, kSilenceTimeoutSeconds);
    handle.set(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(&append));
    handle.set(CURLOPT_WRITEDATA, static_cast<void *>(&body));

    CURLcode code = CURLE_FAILED_INIT;
    if (!runOnWorkerThread([&] { code = handle.perform(); }))
        throw Error(QStringLiteral("Cannot start a network thread"));
    // Checked before the code, because the refused write also makes the code non-zero and the size
    // is the clearer cause.
    if (body.tooLarge)
        throw Error(QStringLiteral("The answer from %1 grew beyond %2 bytes, far more than the page sent: it was not "
                                   "read to its end")
                        .arg(shown)
                        .arg(maxBytes));
    if (code != CURLE_OK)
        throw Error(QStringLiteral("Cannot fetch %1: %2").arg(shown, CurlHandle::describe(code, handle.errorDetail())));
    return body.bytes;
}

HttpHead httpHead(const QString &address, std::chrono::seconds limit)
{
    HttpHead head;
    const QString shown = httpAddressOf(address);
    const QUrl url(shown, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        head.problem = QStringLiteral("\"%1\" is not a web address").arg(shown);
        return head;
    }
    CurlHandle handle;
    handle.set(CURLOPT_URL, url.toEncoded().constData());
    handle.set(CURLOPT_NOSIGNAL, 1L);
    // NOBODY turns the request into a HEAD, so no write callback is set.
    handle.set(CURLOPT_NOBODY, 1L);
    handle.set(CURLOPT_PROTOCOLS_STR, "http,https");
    handle.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    handle.set(CURLOPT_FOLLOWLOCATION, 1L);
    handle.set(CURLOPT_MAXREDIRS, kMaxRedirects);
    handle.set(CURLOPT_FAILONERROR, 1L);
    handle.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limit.count()));
    // CURLOPT_TIMEOUT bounds the whole request, redirects included.
    handle.set(CURLOPT_TIMEOUT, static_cast<long>(limit.count()));

    CURLcode code = CURLE_FAILED_INIT;
    // A failure to start the worker becomes the problem text, so that httpHead() never throws
    // here.
    try {
        if (!runOnWorkerThread([&] { code = handle.perform(); })) {
            head.problem = QStringLiteral("cannot start a network thread");
            return head;
        }
    } catch (const std::exception &e) {
        head.problem = messageOf(e);
        return head;
    }
    head.answered = code == CURLE_OK;
    // Tells an error status from no answer at all; both leave answered false and a problem set.
    head.refused = code == CURLE_HTTP_RETURNED_ERROR;
    if (!head.answered)
        head.problem = CurlHandle::describe(code, handle.errorDetail());
    return head;
}

} // namespace wf
