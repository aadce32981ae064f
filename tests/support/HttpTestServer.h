#pragma once

#include "EventWait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// A web server for tests: Python's own http.server (Debian's /usr/bin/python3)
// on 127.0.0.1 and a port the system picks, serving the files of one folder.
// It stops with this object.
class HttpTestServer
{
public:
    HttpTestServer() = default;
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;
    ~HttpTestServer()
    {
        m_process.kill();
        m_process.waitForFinished(kEventWaitMs);
    }

    // Serves `folder` and waits for the port. On failure returns false and
    // errorString() says why.
    bool start(const QString &folder)
    {
        m_process.setStandardErrorFile(QProcess::nullDevice()); // one line per request
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), folder,
                         QStringLiteral("0")});
        if (!m_process.waitForStarted(kEventWaitMs))
            return fail(m_process.errorString());
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kEventWaitMs))
                return fail(QStringLiteral("the server printed no port"));
        }
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        const QRegularExpressionMatch port =
            QRegularExpression(QStringLiteral(" port (\\d+) ")).match(QString::fromUtf8(m_process.readLine()));
        if (!port.hasMatch())
            return fail(QStringLiteral("the server printed no port"));
        m_port = port.captured(1);
        return true;
    }

    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port, path); }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = QStringLiteral("HTTP test server: ") + why;
        return false;
    }

    QProcess m_process;
    QString m_port;
    QString m_error;
};
