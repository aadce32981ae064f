#pragma once

#include "ScriptServer.h"

// A real FTP server for tests: scripts/ftpserver.py (pyftpdlib). Plain FTP
// with start(), FTP over TLS with its own self-signed certificate with
// startTls(). With kFaulty it runs scripts/faultyftpserver.py instead, whose
// arguments inject the faults.
class FtpTestServer : public ScriptServer
{
public:
    enum Kind { kPyftpdlib, kFaulty };

    explicit FtpTestServer(Kind kind = kPyftpdlib, const QString &password = kPassword)
        : ScriptServer(kind == kFaulty ? QStringLiteral(WF_FAULTY_FTP_SERVER_SCRIPT)
                                       : QStringLiteral(WF_FTP_SERVER_SCRIPT),
                       password)
    {}

    // Starts the server and waits for the port it listens on. Extra arguments
    // go to the script (for example "--write-limit", "65536").
    bool start(const QStringList &extraArguments = {}) { return ScriptServer::start(extraArguments); }

    // Starts it with TLS required, with the certificate in the key file
    // `certificate` (made on first use), on `port` (0: a free one).
    bool startTls(const QString &certificate = QStringLiteral("cert.pem"), quint16 port = 0)
    {
        return ScriptServer::start(
            {QStringLiteral("--tls-cert"), keyPath(certificate), QStringLiteral("--port"), QString::number(port)}, 1);
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QString tlsHost() const { return QStringLiteral("ftps://") + host(); }
    // The certificate's SHA-256 fingerprint, as the server printed it.
    QString fingerprint() const { return infoLines().value(0); }
};
