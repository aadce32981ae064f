// wrenfold-cli: Wrenfold without a window, for scripts, scheduled jobs and CI.
// It drives the same Session as the window; status lines go to standard
// output, messages to standard error.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/ControlText.h"
#include "cli/ConsolePrompts.h"
#include "cli/InterruptSignals.h"
#include "cli/LogPrinter.h"
#include "cli/TerminalProgress.h"
#include "log/SessionLog.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QStringListModel>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

// After a signal, 128 and its number, as a shell reports a command that a
// signal ended: 130 for SIGINT, 143 for SIGTERM.
enum ExitCode { kSuccess = 0, kFailed = 1, kUsage = 2, kSignalled = 128 };

const char kUsageText[] =
    "Usage: wrenfold-cli [--folder DIR] [--setup NAME] [--trust FINGERPRINT] [--force] [--verify]\n"
    "                    COMMAND [ARG...]\n"
    "\n"
    "Keeps the list of downloads on a web page up to date, without a window.\n"
    "\n"
    "Options:\n"
    "  --folder DIR   the Wrenfold folder that holds the Setups and the page\n"
    "                 (default: the program's folder; your data folder when the\n"
    "                 program is installed or its folder cannot be written)\n"
    "  --setup NAME   the Setup to use (default: the Setup of the last run,\n"
    "                 else WFDefault, else a new Setup)\n"
    "  --trust FINGERPRINT\n"
    "                 accept, for this run only, the server certificate or SSH\n"
    "                 host key with this SHA-256 fingerprint (as printed when it\n"
    "                 was refused); without it an unknown one is refused\n"
    "  --force        send, publish, restore: send the page even when it was\n"
    "                 changed on the server after it was fetched; send, publish,\n"
    "                 restore, save: replace the items file even when another\n"
    "                 program changed it after it was read\n"
    "  --verify       send, publish, restore: then fetch the page from its URL\n"
    "                 and check that it carries the new list (exit status 1\n"
    "                 when it does not)\n"
    "  -h, --help     show this help\n"
    "\n"
    "Commands:\n"
    "  generate   print the generated list of the Setup, as it would stand in the page\n"
    "  change     merge the list into the local copy of the page (Change File)\n"
    "  diff       print how change would alter the local page, as diff -u does,\n"
    "             without altering it\n"
    "  save       write the Setup's setup file and items file\n"
    "  show       print the Setup's settings as FIELD=VALUE (the password masked)\n"
    "  get        log on, fetch the page (and the items file when it is kept on\n"
    "             the server), keep a backup of the page, log off\n"
    "  send       log on, send the page (and the items file), log off; the page\n"
    "             on the server is replaced only once it has arrived whole\n"
    "  publish    log on, fetch the page, merge the list into it, send it, log off\n"
    "  upload FILE...\n"
    "             log on to the upload folder and send the named files of the\n"
    "             local folder (LocalFileDirectory) in the order given, log off\n"
    "  list       log on and print the names in the page's server folder, log off\n"
    "  check      log on, fetch the page into a temporary file and compare it with\n"
    "             the list of the Setup, log off: exit status 0 when the page\n"
    "             carries that list, 1 when not (the difference is printed)\n"
    "  restore    print the backups of the page that get keeps, numbered from 1\n"
    "             (the newest)\n"
    "  restore N  log on, put backup N in place of the local page and send it,\n"
    "             log off\n"
    "  help       show this help\n"
    "\n"
    "\n"
    "A command that writes the Setup's files or the page (change, save, get, send,\n"
    "publish, restore N) holds the Setup's lock file (NAME.lock in the folder) while\n"
    "it runs, and fails when another Wrenfold works on that Setup.\n"
    "\n"
    "SIGINT (Ctrl+C) or SIGTERM stops a command on the server in good order: the\n"
    "transfer under way is cancelled, the page on the server stays as it was, and\n"
    "Wrenfold logs off; a second one ends it at once.\n"
    "\n"
    "Exit status: 0 on success, 1 when a command failed, 2 for a usage error,\n"
    "130 after SIGINT and 143 after SIGTERM.\n";

// Where a command's printed text goes. Text that a command holds is written
// once it has ended, after every status line: the names that "list" prints
// follow the log-off's lines. Text that it writes goes out at once, after the
// status lines printed so far: for a command that prints much and adds no
// status line meanwhile ("generate"), so that its text is never held whole.
class CommandOutput
{
public:
    explicit CommandOutput(std::function<void()> flushLogs) : m_flushLogs(std::move(flushLogs)) {}
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;

    void hold(const QString &text) { m_held += text; }

    void write(QStringView text) { write(text, false); }
    void writeLine(QStringView text) { write(text, true); }

    // Writes what is held, after the status lines.
    void finish()
    {
        m_flushLogs();
        write(m_held);
        writeBuffer();
        std::fflush(stdout);
    }

private:
    static constexpr qsizetype kBufferSize = 1 << 16;

    void write(QStringView text, bool lineEnd)
    {
        if (!m_writing) {
            m_flushLogs();
            m_writing = true;
        }
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + m_encoder.requiredSpace(text.size()) + 1);
        char *end = m_encoder.appendToBuffer(m_buffer.data() + had, text);
        if (lineEnd)
            *end++ = '\n';
        m_buffer.resize(end - m_buffer.constData());
        if (m_buffer.size() >= kBufferSize)
            writeBuffer();
    }

    void writeBuffer()
    {
        std::fwrite(m_buffer.constData(), 1, static_cast<std::size_t>(m_buffer.size()), stdout);
        m_buffer.resize(0);
    }

    std::function<void()> m_flushLogs;
    QString m_held;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    bool m_writing = false;
};

void generate(wf::Session &session, CommandOutput &out)
{
    session.generate([&](QStringView line) { out.writeLine(line); });
}

void diff(wf::Session &session, CommandOutput &out)
{
    out.hold(session.diffPage());
}

void show(wf::Session &session, CommandOutput &out)
{
    for (const QString &line : session.settingsLines())
        out.hold(line + QLatin1Char('\n'));
}

// Runs `body` between a log-on and a log-off of one of the two FTP clients.
// A failed log-on has been reported already and makes the command fail; the
// client is logged off also when `body` fails. Then the failure of `body` is
// the one reported as the error, the first cause first; a failed log-off
// after it only adds a status line.
bool loggedOn(wf::Session &session, bool upload, const std::function<void()> &body)
{
    if (!(upload ? session.uploadLogOn() : session.logOn()))
        return false;
    const auto logOff = [&] { upload ? session.uploadLogOff() : session.logOff(); };
    try {
        body();
    } catch (...) {
        try {
            logOff();
        } catch (const std::exception &e) {
            session.lTrace().AddStatusLine(QStringLiteral("EXCEPTION: ") + wf::messageOf(e));
        }
        throw;
    }
    logOff();
    return true;
}

// restore: prints the backups of the page, numbered from 1 (the newest);
// restore N: puts backup N in place of the local page and sends it.
bool restore(wf::Session &session, const QStringList &args, CommandOutput &out)
{
    const QList<wf::PageBackup> backups = session.pageBackups();
    if (args.isEmpty()) {
        for (qsizetype i = 0; i < backups.size(); ++i)
            out.hold(QStringLiteral("%1  %2  %3 Bytes\n")
                         .arg(i + 1)
                         .arg(backups.at(i).fetched.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(backups.at(i).size));
        return true;
    }
    const int number = args.first().toInt();
    // A number without a backup fails here, before any log-on.
    if (number > backups.size())
        return session.restoreBackup(number);
    bool sent = false;
    return loggedOn(session, false, [&] { sent = session.restoreBackup(number); }) && sent;
}

// Whether a command writes the Setup's files or the local page, and so needs
// the Setup's lock. "restore" writes only with a number.
enum class Writes { No, Yes, WithArgument };

// A command: its name, how many arguments it takes, whether it writes, and
// what it does. What it prints goes to `out`. It returns false when it
// failed after reporting the failure itself; other failures throw.
struct Command
{
    using Run = std::function<bool(wf::Session &, const QStringList &, CommandOutput &out)>;
    const char *name;
    int minArgs;
    int maxArgs;
    Writes writes;
    Run run;
};

const QList<Command> &commands()
{
    const auto printing = [](void (*f)(wf::Session &, CommandOutput &)) -> Command::Run {
        return [f](wf::Session &s, const QStringList &, CommandOutput &out) {
            f(s, out);
            return true;
        };
    };
    const auto command = [](void (*f)(wf::Session &)) -> Command::Run {
        return [f](wf::Session &s, const QStringList &, CommandOutput &) {
            f(s);
            return true;
        };
    };
    const auto online = [](void (*f)(wf::Session &)) -> Command::Run {
        return [f](wf::Session &s, const QStringList &, CommandOutput &) { return loggedOn(s, false, [&] { f(s); }); };
    };
    // A command that sends the page fails also when the page was not sent or
    // did not pass the check after sending.
    const auto sending = [](bool (*f)(wf::Session &, const QStringList &)) -> Command::Run {
        return [f](wf::Session &s, const QStringList &args, CommandOutput &) {
            bool sent = false;
            return loggedOn(s, false, [&] { sent = f(s, args); }) && sent;
        };
    };
    static const QList<Command> table = {
        {"generate", 0, 0, Writes::No, printing(generate)},
        {"change", 0, 0, Writes::Yes, command([](wf::Session &s) { s.changeFile(); })},
        {"diff", 0, 0, Writes::No, printing(diff)},
        {"save", 0, 0, Writes::Yes, [](wf::Session &s, const QStringList &, CommandOutput &) { return s.saveSetup(); }},
        {"show", 0, 0, Writes::No, printing(show)},
        {"get", 0, 0, Writes::Yes, online([](wf::Session &s) { s.getFile(); })},
        {"send", 0, 0, Writes::Yes, sending([](wf::Session &s, const QStringList &) { return s.sendFile(); })},
        {"publish", 0, 0, Writes::Yes, sending([](wf::Session &s, const QStringList &) {
             s.getFile();
             s.changeFile();
             return s.sendFile();
         })},
        {"upload", 1, INT_MAX, Writes::No,
         [](wf::Session &s, const QStringList &files, CommandOutput &) {
             return loggedOn(s, true, [&] { s.sendFiles(files); });
         }},
        {"list", 0, 0, Writes::No,
         [](wf::Session &s, const QStringList &, CommandOutput &out) {
             return loggedOn(s, false, [&] {
                 for (const QString &name : s.lFiles().stringList())
                     out.hold(wf::escapedControls(name) + QLatin1Char('\n'));
             });
         }},
        {"check", 0, 0, Writes::No,
         [](wf::Session &s, const QStringList &, CommandOutput &out) {
             bool current = false;
             QString difference;
             const bool checked = loggedOn(s, false, [&] { current = s.checkPage(difference); });
             out.hold(difference);
             return checked && current;
         }},
        {"restore", 0, 1, Writes::WithArgument, restore},
    };
    return table;
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "wrenfold-cli: %s\n\n%s", qPrintable(message), kUsageText);
    return kUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    wf::turnOffCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));

    QCommandLineParser parser;
    const QCommandLineOption folderOption(QStringLiteral("folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption setupOption(QStringLiteral("setup"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption trustOption(QStringLiteral("trust"), QString(), QStringLiteral("FINGERPRINT"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"));
    parser.addOptions({folderOption, setupOption, trustOption, helpOption, forceOption, verifyOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    const QStringList args = parser.positionalArguments();
    if (parser.isSet(helpOption) || (args.size() == 1 && args.first() == QLatin1String("help"))) {
        std::fputs(kUsageText, stdout);
        return kSuccess;
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const Command *command = nullptr;
    for (const Command &c : commands()) {
        if (args.first() == QLatin1String(c.name))
            command = &c;
    }
    if (!command)
        return usageError(QStringLiteral("unknown command \"%1\"").arg(args.first()));
    const QStringList commandArgs = args.mid(1);
    if (commandArgs.size() < command->minArgs)
        return usageError(QStringLiteral("the command \"%1\" needs at least one file name").arg(args.first()));
    if (commandArgs.size() > command->maxArgs)
        return usageError(command->maxArgs == 0
                              ? QStringLiteral("the command \"%1\" takes no arguments").arg(args.first())
                              : QStringLiteral("the command \"%1\" takes one argument").arg(args.first()));
    const bool sends = QStringList{"send", "publish", "restore"}.contains(args.first()) &&
                       (args.first() != QLatin1String("restore") || !commandArgs.isEmpty());
    if (parser.isSet(forceOption) && !sends && args.first() != QLatin1String("save"))
        return usageError(QStringLiteral("--force goes with send, publish, restore N and save"));
    if (parser.isSet(verifyOption) && !sends)
        return usageError(QStringLiteral("--verify goes with send, publish and restore N"));
    const bool writes =
        command->writes == Writes::Yes || (command->writes == Writes::WithArgument && !commandArgs.isEmpty());
    if (args.first() == QLatin1String("restore") && !commandArgs.isEmpty() && commandArgs.first().toInt() < 1)
        return usageError(QStringLiteral("restore takes the number of a backup, 1 for the newest"));
    for (const QString &file : commandArgs) {
        // Files are sent from the local folder under their own names.
        if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
            return usageError(QStringLiteral("\"%1\" is a path: upload takes the names of files in the local folder "
                                             "(LocalFileDirectory)")
                                  .arg(file));
    }

    const wf::CurlGlobal curl;
    wf::ConsolePrompts prompts;
    prompts.setTrustedFingerprint(parser.value(trustOption));
    QString folder = wf::defaultProgramFolder();
    if (parser.isSet(folderOption)) {
        folder = parser.value(folderOption);
        if (!QFileInfo(folder).isDir()) {
            prompts.message(wf::MessageIcon::Error,
                            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder)),
                            wf::MessageButtons::Ok);
            return kFailed;
        }
        folder = QFileInfo(folder).absoluteFilePath();
    }

    wf::Session session(folder, prompts);
    // A command that only reads may run while another Wrenfold works on the
    // Setup.
    session.setLocking(writes);
    wf::LogPrinter trace(session.lTrace(), stdout);
    wf::LogPrinter ftpTrace(session.lFTPTrace(), stdout);
    // A running transfer's progress, on a terminal only, out of the way of
    // the status lines that share it.
    wf::TerminalProgress progress(stderr);
    progress.watch(session.ftpGet());
    progress.watch(session.ftpSend());
    trace.setBeforeWrite([&progress] { progress.clearLine(); });
    ftpTrace.setBeforeWrite([&progress] { progress.clearLine(); });

    bool opened = false;
    if (parser.isSet(setupOption))
        opened = wf::runCommand(prompts, [&] { session.startUpWith(parser.value(setupOption)); });
    else
        opened = session.startUp();
    if (!opened)
        return kFailed;
    // The window's stored choice does not count here: only the options do.
    session.setVerifyAfterSending(parser.isSet(verifyOption));
    session.setSendEvenIfChanged(parser.isSet(forceOption));
    session.setReplaceChangedItems(parser.isSet(forceOption));

    // SIGINT and SIGTERM cancel the action under way: the command then fails
    // at that step, undoes what it started on the server and logs off.
    wf::InterruptSignals interrupts;
    QObject::connect(&interrupts, &wf::InterruptSignals::interrupted, &session, [&session] {
        session.ftpGet().cancel();
        session.ftpSend().cancel();
    });

    bool succeeded = false;
    CommandOutput out([&] {
        trace.flush();
        ftpTrace.flush();
    });
    const bool ok = wf::runCommand(prompts, [&] { succeeded = command->run(session, commandArgs, out); });
    out.finish();
    if (const int signal = wf::InterruptSignals::received()) {
        std::fprintf(stderr,
                     "Interrupted: %s stopped the command; the transfer under way was cancelled and Wrenfold logged "
                     "off (the status lines tell what was undone)\n",
                     signal == SIGINT ? "SIGINT" : "SIGTERM");
        return kSignalled + signal;
    }
    // A write that failed along the way was warned of; the command does not
    // count as done.
    if (ok && succeeded && session.failedWrites() > 0) {
        std::fprintf(stderr,
                     "error: %d of the files this command writes could not be written (see the warnings "
                     "above).\n",
                     session.failedWrites());
        return kFailed;
    }
    return ok && succeeded ? kSuccess : kFailed;
}
