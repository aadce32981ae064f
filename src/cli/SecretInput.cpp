/*
 * Reads one line from standard input for a secret. On a terminal it writes the prompt and reads
 * while an EchoOff object turns echo off. From a pipe or file it reads directly. The bytes become
 * a QString, and the byte buffer is then passed to wipe, so only the QString is returned.
 */
#include "cli/SecretInput.h"

#include "base/SecretText.h"

#include <QByteArray>

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace wf {

namespace {

// Echo off on the terminal of standard input while it lives.
class EchoOff
{
public:
    EchoOff()
    {
#ifdef _WIN32
        m_input = GetStdHandle(STD_INPUT_HANDLE);
        // m_changed is true only when both the read and the change of the console mode succeed, so
        // the destructor restores only a mode it really changed.
        m_changed = GetConsoleMode(m_input, &m_mode) && SetConsoleMode(m_input, m_mode & ~ENABLE_ECHO_INPUT);
#else
        if (tcgetattr(STDIN_FILENO, &m_mode) == 0) {
            termios quiet = m_mode;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also discards input that was typed but not yet read before echo goes off.
            m_changed = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~EchoOff()
    {
        if (!m_changed)
            return;
#ifdef _WIN32
        SetConsoleMode(m_input, m_mode);
#else
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_mode);
#endif
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    bool m_changed = false;
#ifdef _WIN32
    HANDLE m_input = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

// One line of standard input, without its line break; nothing at its end.
std::optional<QByteArray> readLine()
{
    QByteArray line;
    bool any = false;
    // any tells an empty line ("\n" gives an empty array) from input that ends before a line
    // begins (nullopt). Text that ends without a line break is still returned.
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        any = true;
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (!any)
        return std::nullopt;
    // A CRLF ending gives the same result as LF: "abc\r\n" becomes "abc".
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

std::optional<QString> readSecretLine(const QString &prompt)
{
    std::optional<QByteArray> line;
    if (isatty(fileno(stdin))) {
        std::fputs(qPrintable(prompt), stderr);
        std::fflush(stderr);
        {
            // The inner scope restores echo before the line break is written to standard error.
            const EchoOff quiet;
            line = readLine();
        }
        // The line break typed was not shown.
        std::fputc('\n', stderr);
    } else {
        line = readLine();
    }
    if (!line)
        return std::nullopt;
    QString text = QString::fromUtf8(*line);
    wipe(*line);
    return text;
}

} // namespace wf
