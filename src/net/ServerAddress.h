#pragma once

#include <QByteArray>
#include <QString>

namespace wf {

// How a client reaches its server, as the Host field chooses it.
enum class Transport {
    Ftp,    // plain FTP: the password and the files travel unencrypted
    FtpTls, // FTP with explicit TLS (AUTH TLS) on the control and the data connections
    Sftp,   // SSH file transfer
};

// The forms the Host field accepts, for the hint beside it.
inline constexpr char kHostFieldHint[] =
    "host or host:port for FTP; ftps://host[:port] (or ftpes://) for FTP over TLS; "
    "sftp://host[:port] for SFTP";

// "host:port", or "[host]:port" for an IPv6 address: a server as the user reads it.
QString joinHostAndPort(const QString &host, int port);

// The server named by the Host field (FTPHost), and the addresses of the
// requests a client sends it. The one place that decides the transport:
//  - "host" or "host:port": plain FTP, standard port 21;
//  - "ftps://host[:port]" or "ftpes://host[:port]": FTP over explicit TLS, port 21;
//  - "sftp://host[:port]": SFTP, port 22.
// The scheme may be written in any letter case; one "/" may follow the host.
class ServerAddress
{
public:
    ServerAddress() = default;

    // Throws wf::Error for any other form. The error does not repeat the
    // field, which may hold a password typed by mistake.
    static ServerAddress parse(const QString &field);

    Transport transport() const { return m_transport; }
    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    QString hostAndPort() const { return joinHostAndPort(m_host, m_port); }
    // The host is this machine by its loopback: 127.0.0.0/8, ::1 or "localhost".
    bool isLoopback() const;

    // The request for `path` as a directory, ending in "/". Empty means the
    // log-on directory; any other value is used as typed: relative to the
    // log-on directory unless it begins with "/". Every character a URL
    // would read as syntax is escaped, so no name can change the request.
    QByteArray directoryUrl(const QString &path) const;
    // The request for the file `name` in the directory `directory` (as for
    // directoryUrl). Throws wf::Error when `name` is empty or ends in "/".
    QByteArray fileUrl(const QString &directory, const QString &name) const;

private:
    Transport m_transport = Transport::Ftp;
    QString m_host;
    int m_port = 0;
    QByteArray m_url; // scheme and authority, without a path
};

} // namespace wf
