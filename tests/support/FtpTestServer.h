#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A real FTP server for tests: scripts/ftpserver.py (pyftpdlib, run with
// Debian's /usr/bin/python3) on 127.0.0.1 and a port the system picks, serving
// a fresh temporary folder to one user. The server stops with this object; if
// the test program dies first, the server sees its standard input close and
// stops too. With kFaulty it runs scripts/faultyftpserver.py instead, whose
// arguments inject the faults.
class FtpTestServer
{
public:
    static inline const QString kUser = QStringLiteral("wren");
    static inline const QString kPassword = QStringLiteral("Fold-7-Secret");
    enum Kind { kPyftpdlib, kFaulty };

    explicit FtpTestServer(Kind kind = kPyftpdlib, const QString &password = kPassword)
        : m_script(kind == kFaulty ? QStringLiteral(WF_FAULTY_FTP_SERVER_SCRIPT) : QStringLiteral(WF_FTP_SERVER_SCRIPT)),
          m_password(password)
    {
    }
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;
    ~FtpTestServer() { stop(); }

    // Starts the server and waits for the port it listens on. Extra arguments
    // go to the script (for example "--write-limit", "65536"). On failure
    // returns false and errorString() says why.
    bool start(const QStringList &extraArguments = {})
    {
        if (!m_root.isValid())
            return fail(QStringLiteral("no temporary folder: ") + m_root.errorString());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{m_script,
                                    QStringLiteral("--root"), m_root.path(),
                                    QStringLiteral("--user"), kUser,
                                    QStringLiteral("--password"), m_password}
                            + extraArguments);
        if (!m_process.waitForStarted(10000))
            return fail(m_process.errorString());
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return fail(QStringLiteral("the server printed no port"));
        }
        bool ok = false;
        m_port = m_process.readLine().trimmed().toUShort(&ok);
        return ok ? true : fail(QStringLiteral("the server printed no port"));
    }

    // Stops the server the polite way: it ends when its standard input closes.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            kill();
    }

    // Ends the server at once; the system drops all its connections.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        m_error = QStringLiteral("FTP test server: ") + why;
        return false;
    }

    QString m_script;
    QString m_password;
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
