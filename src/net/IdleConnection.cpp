#include "net/IdleConnection.h"

#include "net/CurlLibrary.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

namespace wf {

std::optional<QString> idleConnectionClosed(CURL *curl)
{
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curlLibrary().easyGetinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return QString();
#ifdef _WIN32
    WSAPOLLFD watched{socket, POLLRDNORM, 0};
    if (WSAPoll(&watched, 1, 0) <= 0)
        return std::nullopt;
#else
    pollfd watched{socket, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0)
        return std::nullopt;
#endif
    // Readable: a farewell reply, the end of the stream, or both. Peeked,
    // so that the bytes stay for libcurl.
    char said[512];
    const auto length = recv(socket, said, sizeof said, MSG_PEEK);
    if (length <= 0)
        return QString();
    return QString::fromUtf8(said, qsizetype(length)).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace wf
