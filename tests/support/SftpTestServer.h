#pragma once

#include "ScriptServer.h"

// A real SFTP server for tests: scripts/sftpserver.py (asyncssh), with a user
// and a password of its own and its own host key; it touches neither the
// machine's accounts nor its sshd.
class SftpTestServer : public ScriptServer
{
public:
    SftpTestServer() : ScriptServer(QStringLiteral(WF_SFTP_SERVER_SCRIPT)) {}

    // Starts the server with the host key in the key file `hostKey` (made on
    // first use), on `port` (0: a free one).
    bool start(const QString &hostKey = QStringLiteral("host_key"), quint16 port = 0)
    {
        return ScriptServer::start(
            {QStringLiteral("--host-key"), keyPath(hostKey), QStringLiteral("--port"), QString::number(port)}, 1);
    }

    QString host() const { return QStringLiteral("sftp://127.0.0.1:%1").arg(port()); }
    // The host key's SHA-256 fingerprint, as the server printed it.
    QString fingerprint() const { return infoLines().value(0); }
};
