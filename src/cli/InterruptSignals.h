#pragma once

#include <QObject>

class QSocketNotifier;

namespace wf {

// Turns SIGINT and SIGTERM into the Qt signal interrupted(), so that
// wrenfold-cli stops a command in good order instead of ending where it
// stands. The system's handler only writes the signal's number into a pipe
// (all it may safely do); a notifier on the pipe's other end emits
// interrupted() on the thread that made this object, as soon as that thread
// processes events: during every FTP action (see FtpClient), which is where
// a command waits. A second signal of the same kind ends the process as the
// system would, for a user who does not want to wait for the clean-up.
//
// One at a time per process. Unix only; elsewhere it changes nothing.
class InterruptSignals : public QObject
{
    Q_OBJECT

public:
    explicit InterruptSignals(QObject *parent = nullptr);
    // Gives both signals back to the system.
    ~InterruptSignals() override;

    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    // The first signal that arrived, also one that interrupted() has not told
    // yet; 0 when none did.
    static int received();

signals:
    void interrupted(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace wf
