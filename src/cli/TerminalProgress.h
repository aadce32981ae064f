#pragma once

#include "net/TransferMeter.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstdio>

namespace wf {

class FileHasher;
class FtpClient;

// A one-line progress of the running transfer on a terminal: the line of
// TransferMeter, drawn again in place as the count grows and wiped when the
// transfer ends. It goes to `out` only when that is a terminal, so that
// redirected output never holds it; it is never a status line. A name's
// control characters are shown as "\xHH", as the status lines show them: a
// name from a server or a folder never acts on the terminal.
class TerminalProgress : public QObject
{
    Q_OBJECT

public:
    explicit TerminalProgress(std::FILE *out, QObject *parent = nullptr);
    ~TerminalProgress() override;

    // Follows the transfers of `client`.
    void watch(FtpClient &client);
    // Follows the checksums `hasher` computes on its worker thread.
    void watch(FileHasher &hasher);
    // Wipes the line for other output; the next count draws it again.
    void clearLine();

private:
    void draw();

    std::FILE *m_out;
    bool m_terminal;
    bool m_drawn = false;
    TransferMeter m_meter;
    QElapsedTimer m_clock;
};

} // namespace wf
