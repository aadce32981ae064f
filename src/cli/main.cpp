// wrenfold-cli: Wrenfold without a window, for scripts, scheduled jobs and CI.
// It drives the same Session as the window; status lines go to standard
// output, messages to standard error. The commands, their options and their
// help are the table of cli/Commands.cpp.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "base/CommandErrors.h"
#include "cli/CommandLine.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/ConsolePrompts.h"
#include "cli/InterruptSignals.h"
#include "net/CurlGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

// After a signal, 128 and its number, as a shell reports a command that a
// signal ended: 130 for SIGINT, 143 for SIGTERM.
enum ExitCode { kSuccess = 0, kFailed = 1, kUsage = 2, kSignalled = 128 };

// The exit status after a signal, with its message; 0 when none came.
int interrupted()
{
    if (const int signal = wf::InterruptSignals::received()) {
        std::fprintf(stderr,
                     "Interrupted: %s stopped the command; the transfer under way was cancelled and Wrenfold "
                     "logged off (the status lines tell what was undone)\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM");
        return kSignalled + signal;
    }
    return 0;
}

// Runs the command of `line` on the Setup that the options name.
int run(const wf::CommandLine &line, const QString &folder, wf::ConsolePrompts &prompts)
{
    const wf::CommandOptions &options = line.options;
    wf::InterruptSignals interrupts;
    if (options.has(wf::Option::All)) {
        const bool allWell = wf::runEverySetup(*line.command, options, folder, line.writes, prompts, interrupts);
        if (const int code = interrupted())
            return code;
        return allWell ? kSuccess : kFailed;
    }

    wf::Session session(folder, prompts);
    // A command that only reads may run while another Wrenfold works on the
    // Setup.
    session.setLocking(line.writes);
    wf::SessionPrinters printers(session);

    bool opened = false;
    if (options.has(wf::Option::Setup))
        opened = wf::runCommand(prompts, [&] { session.startUpWith(options.text(wf::Option::Setup)); });
    else
        opened = session.startUp();
    if (!opened)
        return kFailed;
    wf::applyOptions(session, options);
    wf::cancelOnInterrupt(interrupts, session);

    bool succeeded = false;
    wf::CommandOutput out([&] { printers.flush(); });
    const bool ok = wf::runCommand(prompts, [&] { succeeded = line.command->run(session, options, out); });
    // A difference is made as it is written: a failure then is the command's.
    const bool written = wf::runCommand(prompts, [&] { out.finish(); });
    if (const int code = interrupted())
        return code;
    // A write that failed along the way was warned of; the command does not
    // count as done.
    if (ok && succeeded && session.failedWrites() > 0) {
        std::fprintf(stderr,
                     "error: %d of the files this command writes could not be written (see the warnings "
                     "above).\n",
                     session.failedWrites());
        return kFailed;
    }
    return ok && written && succeeded ? kSuccess : kFailed;
}

} // namespace

int main(int argc, char *argv[])
{
    wf::turnOffCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));

    const QList<wf::CommandDeclaration> &commands = wf::commandDeclarations();
    const wf::CommandLine line = wf::readCommandLine(QCoreApplication::arguments(), commands);
    switch (line.action) {
    case wf::CommandLine::Action::Print:
        std::fputs(qPrintable(line.text), stdout);
        return kSuccess;
    case wf::CommandLine::Action::UsageError:
        std::fprintf(stderr, "wrenfold-cli: %s\n\n%s", qPrintable(line.text), qPrintable(wf::usageText(commands)));
        return kUsage;
    case wf::CommandLine::Action::Run:
        break;
    }

    const wf::CurlGlobal curl;
    wf::ConsolePrompts prompts;
    prompts.setTrustedFingerprint(line.options.text(wf::Option::Trust));
    QString folder = wf::defaultProgramFolder();
    if (line.options.has(wf::Option::Folder)) {
        folder = line.options.text(wf::Option::Folder);
        if (!QFileInfo(folder).isDir()) {
            prompts.message(wf::MessageIcon::Error,
                            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)),
                            wf::MessageButtons::Ok);
            return kFailed;
        }
        folder = QFileInfo(folder).absoluteFilePath();
    }
    return run(line, folder, prompts);
}
