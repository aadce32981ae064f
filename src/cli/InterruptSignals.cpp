/*
 * Turns SIGINT and SIGTERM into a Qt signal on Unix by the self-pipe method. The system handler
 * stores the first signal number in g_received and writes one byte to the pipe. A QSocketNotifier
 * on the pipe's read end calls readPipe in the event loop, and readPipe drains the pipe and emits
 * interrupted. The pipe and g_received are process globals, so only one object can exist at a
 * time. On other systems every method does nothing.
 */
#include "cli/InterruptSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace wf {

#ifdef Q_OS_UNIX

namespace {

// Set only while it is still 0, so it keeps the first signal even when more arrive.
volatile std::sig_atomic_t g_received = 0;
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM};

// Runs in the middle of anything, on any thread: only async-signal-safe
// calls here.
extern "C" void onSignal(int signal)
{
    // write can change errno, and the code that the signal interrupted may still be reading it.
    const int savedErrno = errno;
    if (g_received == 0)
        g_received = signal;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

InterruptSignals::InterruptSignals(QObject *parent) : QObject(parent)
{
    // On failure there is no notifier and no handler, so the signals keep their default action and
    // the destructor returns early. O_NONBLOCK means the handler's write never blocks on a full
    // pipe, and the read loop in readPipe stops instead of waiting.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The first signal is handled here, a second one the system's way.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

InterruptSignals::~InterruptSignals()
{
    if (!m_notifier)
        return;
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int InterruptSignals::received()
{
    return g_received;
}

void InterruptSignals::readPipe()
{
    char bytes[16];
    // Read until empty, so the notifier does not fire again for bytes from signals already
    // handled.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (g_received != 0)
        emit interrupted(g_received);
}

#else

InterruptSignals::InterruptSignals(QObject *parent) : QObject(parent)
{}

InterruptSignals::~InterruptSignals() = default;

int InterruptSignals::received()
{
    return 0;
}

void InterruptSignals::readPipe()
{}

#endif

} // namespace wf
