#include "net/ServerAddress.h"

#include "base/Error.h"

#include <QRegularExpression>

#include <QUrl>

namespace wf {

namespace {

struct SchemeRule
{
    const char *prefix; // as typed in the Host field
    Transport transport;
    const char *scheme; // as libcurl reads it
    int defaultPort;
};

// libcurl's own "ftps://" is implicit TLS on port 990; the explicit form that
// the Host field means is an "ftp://" request with TLS required (see FtpClient).
constexpr SchemeRule kSchemes[] = {
    {"ftps://", Transport::FtpTls, "ftp", 21},
    {"ftpes://", Transport::FtpTls, "ftp", 21},
    {"sftp://", Transport::Sftp, "sftp", 22},
};

constexpr SchemeRule kPlainFtp = {"", Transport::Ftp, "ftp", 21};

const SchemeRule &ruleOf(const QString &field)
{
    for (const SchemeRule &rule : kSchemes) {
        if (field.startsWith(QLatin1String(rule.prefix), Qt::CaseInsensitive))
            return rule;
    }
    return kPlainFtp;
}

} // namespace

ServerAddress ServerAddress::parse(const QString &field)
{
    const QString text = field.trimmed();
    const SchemeRule &rule = ruleOf(text);
    QString authority = text.mid(qsizetype(qstrlen(rule.prefix)));
    if (rule.transport != Transport::Ftp && authority.endsWith(QLatin1Char('/')))
        authority.chop(1);

    QUrl url;
    url.setScheme(QString::fromLatin1(rule.scheme));
    url.setAuthority(authority, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        throw Error(QStringLiteral("The FTP host must be a host name, optionally followed by \":\" and a port, "
                                   "with \"ftps://\", \"ftpes://\" or \"sftp://\" in front for a secure transport"));

    ServerAddress address;
    address.m_transport = rule.transport;
    address.m_host = url.host();
    address.m_port = url.port(rule.defaultPort);
    address.m_url = url.toEncoded();
    return address;
}

QString joinHostAndPort(const QString &host, int port)
{
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

QByteArray ServerAddress::directoryUrl(const QString &path) const
{
    QString directory = path;
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    QByteArray encoded = QUrl::toPercentEncoding(directory, "/");
    if (m_transport == Transport::Sftp) {
        // An SFTP request's path starts from the server's root; "/~/" stands
        // for the log-on (home) directory.
        if (directory.startsWith(QLatin1Char('/')))
            return m_url + encoded;
        return m_url + "/~/" + encoded;
    }
    // The URL's own first "/" is not part of an FTP path: a relative path
    // starts from the log-on directory, and an absolute one keeps its "/"
    // written as "%2F".
    if (directory.startsWith(QLatin1Char('/')))
        encoded.replace(0, 1, "%2F");
    return m_url + '/' + encoded;
}

QByteArray ServerAddress::fileUrl(const QString &directory, const QString &name) const
{
    // A URL ending in "/" would list the directory instead of fetching a file.
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        throw Error(QStringLiteral("\"%1\" is not a file name").arg(name));
    return directoryUrl(directory) + QUrl::toPercentEncoding(name, "/");
}

bool ServerAddress::isLoopback() const
{
    static const QRegularExpression ipv4(QStringLiteral("^127(\\.(25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}$"));
    return m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || m_host == QLatin1String("::1") ||
           ipv4.match(m_host).hasMatch();
}

} // namespace wf
