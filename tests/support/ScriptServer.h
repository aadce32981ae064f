#pragma once

#include "EventWait.h"

#include <QProcess>
#include <QTemporaryDir>

// A test server script run with Debian's /usr/bin/python3 on 127.0.0.1,
// serving a fresh temporary folder to one user of its own. The script prints
// the port it listens on, on a line of its own, and then as many lines as the
// test asks to read (a fingerprint, say). The server stops with this object;
// if the test program dies first, the server sees its standard input close
// and stops too. Keys and certificates that a server makes go to a second
// temporary folder, which is not served.
class ScriptServer
{
public:
    static inline const QString kUser = QStringLiteral("wren");
    static inline const QString kPassword = QStringLiteral("Fold-7-Secret");

    // The exit status by which a script says it cannot run on this machine.
    static constexpr int kUnavailable = 3;

    explicit ScriptServer(const QString &script, const QString &password = kPassword)
        : m_script(script), m_password(password)
    {}
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;
    ~ScriptServer() { stop(); }

    // Starts the script with `arguments` after the root, user and password,
    // waits for the port and reads `infoLines` more lines. On failure returns
    // false and errorString() says why; unavailable() tells whether the
    // script said that it cannot run here.
    bool start(const QStringList &arguments, int infoLines = 0)
    {
        if (!m_root.isValid() || !m_keys.isValid())
            return fail(QStringLiteral("no temporary folder"));
        m_infoLines.clear();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{m_script, QStringLiteral("--root"), m_root.path(), QStringLiteral("--user"), kUser,
                                    QStringLiteral("--password"), m_password} +
                            arguments);
        if (!m_process.waitForStarted(kEventWaitMs))
            return fail(m_process.errorString());
        bool ok = false;
        m_port = readLine().toUShort(&ok);
        if (!ok) {
            m_process.waitForFinished(kEventWaitMs);
            return fail(QStringLiteral("the server printed no port"));
        }
        while (m_infoLines.size() < infoLines) {
            const QString line = readLine();
            if (line.isEmpty())
                return fail(QStringLiteral("the server printed no fingerprint"));
            m_infoLines << line;
        }
        return true;
    }

    // Stops the server the polite way: it ends when its standard input closes.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kEventWaitMs))
            kill();
    }

    // Ends the server at once; the system drops all its connections.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(kEventWaitMs);
    }

    // Waits for the server to print `line` (a moment it announces, such as
    // "closed an idle connection"); false when it ended or printed nothing
    // more within `timeoutMs`, a bound for a loaded machine.
    bool waitForLine(const QString &line, int timeoutMs = kEventWaitMs)
    {
        for (;;) {
            while (!m_process.canReadLine()) {
                if (!m_process.waitForReadyRead(timeoutMs))
                    return false;
            }
            if (QString::fromUtf8(m_process.readLine().trimmed()) == line)
                return true;
        }
    }

    quint16 port() const { return m_port; }
    // The lines the server printed after its port.
    const QStringList &infoLines() const { return m_infoLines; }
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    // A file in the folder for keys and certificates.
    QString keyPath(const QString &name) const { return m_keys.filePath(name); }
    QString errorString() const { return m_error; }
    bool unavailable() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == kUnavailable;
    }

private:
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kEventWaitMs))
                return QString();
        }
        return QString::fromUtf8(m_process.readLine().trimmed());
    }

    bool fail(const QString &why)
    {
        m_error = QStringLiteral("test server %1: %2").arg(m_script, why);
        return false;
    }

    QString m_script;
    QString m_password;
    QTemporaryDir m_root;
    QTemporaryDir m_keys;
    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_infoLines;
    QString m_error;
};
