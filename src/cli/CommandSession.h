#pragma once

#include "cli/CommandLine.h"
#include "cli/LogPrinter.h"
#include "cli/TerminalProgress.h"

namespace wf {

class ConsolePrompts;
class InterruptSignals;

// The status lines of a Session on standard output, and a transfer's (or a
// checksum's) progress on a terminal, for as long as it lives.
class SessionPrinters
{
public:
    explicit SessionPrinters(Session &session);
    SessionPrinters(const SessionPrinters &) = delete;
    SessionPrinters &operator=(const SessionPrinters &) = delete;

    void flush();

private:
    LogPrinter m_trace;
    LogPrinter m_ftpTrace;
    // Progress out of the way of the status lines that share the terminal.
    TerminalProgress m_progress;
};

// Sets the choices of `session` that the options make (--verify, --force).
// The window's stored choice does not count here: only the options do.
void applyOptions(Session &session, const CommandOptions &options);

// SIGINT and SIGTERM cancel the action under way: the command then fails
// at that step, undoes what it started on the server and logs off.
void cancelOnInterrupt(InterruptSignals &interrupts, Session &session);

// publish --all, check --all: `command` for every Setup of `folder` in turn,
// each in a Session of its own (and with its own lock when `writes`), then
// one summary line per Setup on standard output. A Setup that fails does
// not stop the others; a signal does. Returns whether every Setup went well.
bool runEverySetup(const CommandDeclaration &command, const CommandOptions &options, const QString &folder, bool writes,
                   ConsolePrompts &prompts, InterruptSignals &interrupts);

} // namespace wf
