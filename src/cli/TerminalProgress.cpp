/*
 * Draws a one-line progress meter for FTP transfers and file checksums on a terminal. The signals
 * of FtpClient and FileHasher start, update and stop m_meter, with times taken from m_clock, and
 * each change redraws the line. m_drawn records whether a line is on screen, so clearLine erases
 * it only then. When out is not a terminal, watch connects nothing and no escape codes are ever
 * written.
 */
#include "cli/TerminalProgress.h"

#include "base/ControlText.h"
#include "command/FileHasher.h"
#include "net/FtpClient.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace wf {

TerminalProgress::TerminalProgress(std::FILE *out, QObject *parent)
    : QObject(parent), m_out(out), m_terminal(isatty(fileno(out)) != 0)
{
    m_clock.start();
}

TerminalProgress::~TerminalProgress()
{
    // Makes sure a line that is still drawn does not stay behind after the object is gone.
    clearLine();
}

void TerminalProgress::watch(FtpClient &client)
{
    if (!m_terminal)
        return;
    connect(&client, &FtpClient::transferStarted, this, [this, &client] {
        m_meter.start(escapedControls(client.transferName()), m_clock.elapsed());
        draw();
    });
    connect(&client, &FtpClient::transferProgress, this, [this](qint64 bytes, qint64 total) {
        // Progress that comes before any start is ignored.
        if (!m_meter.isRunning())
            return;
        m_meter.update(bytes, total, m_clock.elapsed());
        draw();
    });
    const auto ended = [this] {
        m_meter.stop();
        clearLine();
    };
    connect(&client, &FtpClient::transferEnded, this, ended);
    // An error also stops the meter and clears the line, so a failed transfer does not leave a
    // stale line on screen.
    connect(&client, &FtpClient::error, this, ended);
}

void TerminalProgress::watch(FileHasher &hasher)
{
    if (!m_terminal)
        return;
    connect(&hasher, &FileHasher::started, this, [this](const QString &name) {
        m_meter.start(QStringLiteral("Checksum of ") + escapedControls(name), m_clock.elapsed());
        draw();
    });
    connect(&hasher, &FileHasher::progress, this, [this](qint64 bytes, qint64 total) {
        if (!m_meter.isRunning())
            return;
        m_meter.update(bytes, total, m_clock.elapsed());
        draw();
    });
    connect(&hasher, &FileHasher::ended, this, [this] {
        m_meter.stop();
        clearLine();
    });
}

void TerminalProgress::clearLine()
{
    if (!m_drawn)
        return;
    // Back to the start of the line, and erase to its end.
    std::fputs("\r\033[K", m_out);
    std::fflush(m_out);
    m_drawn = false;
}

void TerminalProgress::draw()
{
    const QByteArray line = m_meter.text().toUtf8();
    // The line is erased before each redraw, so a shorter text leaves no tail of the longer one
    // before it.
    std::fputs("\r\033[K", m_out);
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
    std::fflush(m_out);
    m_drawn = true;
}

} // namespace wf
