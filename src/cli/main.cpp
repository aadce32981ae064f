// wrenfold-cli: Wrenfold without a window, for scripts, scheduled jobs and CI.
// It drives the same Session as the window; status lines go to standard
// output, messages to standard error.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/ControlText.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "cli/ConsolePrompts.h"
#include "cli/InterruptSignals.h"
#include "cli/LogPrinter.h"
#include "cli/TerminalProgress.h"
#include "command/FileHasher.h"
#include "log/SessionLog.h"
#include "net/CurlGlobal.h"
#include "net/FtpClient.h"
#include "page/LineDiff.h"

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

const char kUsageText[] = "Usage: wrenfold-cli [--folder DIR] [--setup NAME | --all] [--trust FINGERPRINT] [--force]\n"
                          "                    [--verify] COMMAND [ARG...]\n"
                          "       wrenfold-cli [OPTIONS] release FILE... [--title T] [--version V] [--notes N]\n"
                          "                    [--section S] [--dry-run]\n"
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
                          "  --verify       send, publish, restore, release: then fetch the page from\n"
                          "                 its URL and check that it carries the new list (exit\n"
                          "                 status 1 when it does not)\n"
                          "  --all          publish, check: run the command for every Setup in the\n"
                          "                 folder in turn, print one summary line per Setup, and exit\n"
                          "                 with status 1 when any of them failed\n"
                          "  --title T      release: the items' Title instead of the file name\n"
                          "                 without its extension\n"
                          "  --version V    release: the items' Version instead of the one the file\n"
                          "                 name holds\n"
                          "  --notes N      release: the items' Notes\n"
                          "  --section S    release: the items' Section instead of the current item's\n"
                          "  --dry-run      release: print the items, the uploads and how the local page\n"
                          "                 would change, and change nothing anywhere\n"
                          "  --version      before the command: show the version of wrenfold-cli\n"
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
                          "  publish    log on, fetch the page, merge the list into it, send it, log off;\n"
                          "             with --all, for every Setup, sending only pages that change\n"
                          "  release FILE...\n"
                          "             add an item for each file (copied into the local folder when it\n"
                          "             is elsewhere; a bare name is a file of the local folder), upload\n"
                          "             the files, publish the page with the new items and save the\n"
                          "             Setup; the items are kept only once the page carries them\n"
                          "  upload FILE...\n"
                          "             log on to the upload folder and send the named files of the\n"
                          "             local folder (LocalFileDirectory) in the order given, log off\n"
                          "  list       log on and print the names in the page's server folder, log off\n"
                          "  check      log on, fetch the page into a temporary file and compare it with\n"
                          "             the list of the Setup, log off: exit status 0 when the page\n"
                          "             carries that list, 1 when not (the difference is printed)\n"
                          "  restore    print the backups of the page that get keeps, numbered from 1\n"
                          "             (the newest), each with its own number (#21) and file name\n"
                          "  restore N  log on, put backup N in place of the local page and send it,\n"
                          "             log off; N counts from the newest, so a get in between moves\n"
                          "             it on to an older backup\n"
                          "  restore #S the same for the backup whose own number is S (as restore\n"
                          "             prints it), which no get changes\n"
                          "  restore NAME\n"
                          "             the same for the backup with that file name\n"
                          "  help       show this help\n"
                          "\n"
                          "\n"
                          "A command that writes the Setup's files or the page (change, save, get, send,\n"
                          "publish, release, restore N) holds the Setup's lock file (NAME.lock in the folder) while\n"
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
// A held writer is the way to print much after the status lines: it makes
// its text only once the command has ended, and writes it piece by piece.
class CommandOutput
{
public:
    using Writer = std::function<void(const wf::TextSink &)>;

    explicit CommandOutput(std::function<void()> flushLogs) : m_flushLogs(std::move(flushLogs)) {}
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;

    void hold(const QString &text) { m_held += text; }
    // Runs `writer` once the command has ended, after the text held.
    void holdWriter(Writer writer) { m_writers.append(std::move(writer)); }

    void write(QStringView text) { write(text, false); }
    void writeLine(QStringView text) { write(text, true); }

    // Writes what is held, after the status lines. Throws what a held
    // writer throws (too little memory to make its text), once the text
    // made before has gone out.
    void finish()
    {
        m_flushLogs();
        write(m_held);
        try {
            for (const Writer &writer : std::as_const(m_writers))
                writer([this](QStringView text) { write(text); });
        } catch (...) {
            writeBuffer();
            std::fflush(stdout);
            throw;
        }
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
    QList<Writer> m_writers;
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
    out.holdWriter([difference = session.diffPage()](const wf::TextSink &write) { difference.writeUnified(write); });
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
            session.lTrace().addStatusLine(QStringLiteral("EXCEPTION: ") + wf::messageOf(e));
        }
        throw;
    }
    logOff();
    return true;
}

// restore: prints the backups of the page, numbered from 1 (the newest),
// each with its own number ("#21", which another get does not move on) and
// its file name; restore N, restore #S or restore NAME: puts that backup in
// place of the local page and sends it.
bool restore(wf::Session &session, const QStringList &args, CommandOutput &out)
{
    if (args.isEmpty()) {
        const QList<wf::PageBackup> backups = session.pageBackups();
        for (qsizetype i = 0; i < backups.size(); ++i) {
            const wf::PageBackup &backup = backups.at(i);
            // One kept before backups were numbered has no number of its own.
            const QString own = backup.sequence > 0 ? QStringLiteral("#%1").arg(backup.sequence) : QStringLiteral("-");
            out.hold(QStringLiteral("%1  %2  %3  %4 Bytes  %5\n")
                         .arg(i + 1)
                         .arg(own, backup.fetched.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(backup.size)
                         .arg(wf::escapedControls(QFileInfo(wf::PageBackups::syncedPath(backup)).fileName())));
        }
        return true;
    }
    const QString which = args.first();
    // A backup that is not there fails here, before any log-on.
    session.findBackup(which);
    bool sent = false;
    return loggedOn(session, false, [&] { sent = session.restoreBackup(which); }) && sent;
}

// Whether `which` can name a backup for "restore": a number from 1, "#"
// and a number from 1, or a name (looked for among the backups).
bool namesABackup(const QString &which)
{
    bool isNumber = false;
    if (which.startsWith(QLatin1Char('#')))
        return which.mid(1).toLongLong(&isNumber) > 0 && isNumber;
    const int number = which.toInt(&isNumber);
    return isNumber ? number > 0 : !which.trimmed().isEmpty();
}

// The options of release (its files come as the arguments), as main() read
// them before the command runs.
wf::ReleaseRequest &releaseOptions()
{
    static wf::ReleaseRequest request;
    return request;
}

QString itemLine(const wf::FileItem &item)
{
    QStringList parts{QStringLiteral("Title \"%1\"").arg(item.title)};
    if (!item.version.isEmpty())
        parts << QStringLiteral("Version \"%1\"").arg(item.version);
    parts << QStringLiteral("Size %1").arg(item.size) << QStringLiteral("Date %1").arg(item.date);
    if (!item.section.isEmpty())
        parts << QStringLiteral("Section \"%1\"").arg(item.section);
    if (!item.notes.isEmpty())
        parts << QStringLiteral("Notes \"%1\"").arg(item.notes);
    parts << QStringLiteral("SHA-256 %1").arg(item.checksum);
    return QStringLiteral("  ") + wf::escapedControls(item.fileName) + QStringLiteral(": ") +
           wf::escapedControls(parts.join(QStringLiteral(", "))) + QLatin1Char('\n');
}

// release FILE...: see Session::release(). A dry run prints what it would do.
bool release(wf::Session &session, const QStringList &files, CommandOutput &out)
{
    wf::ReleaseRequest request = releaseOptions();
    request.files = files;
    wf::ReleaseReport report;
    const bool done = session.release(request, report);
    const bool dry = request.dryRun;
    out.hold((dry ? QStringLiteral("Items to add (%1):\n") : QStringLiteral("Items added (%1):\n"))
                 .arg(report.items.size()));
    for (const wf::FileItem &item : std::as_const(report.items))
        out.hold(itemLine(item));
    if (!report.updated.isEmpty()) {
        out.hold((dry ? QStringLiteral("Items to update (%1):\n") : QStringLiteral("Items updated (%1):\n"))
                     .arg(report.updated.size()));
        for (const wf::FileItem &item : std::as_const(report.updated))
            out.hold(itemLine(item));
    }
    if (!report.copies.isEmpty())
        out.hold((dry ? QStringLiteral("To copy into the local folder: %1\n")
                      : QStringLiteral("Copied into the local folder: %1\n"))
                     .arg(report.copies.join(QStringLiteral(", "))));
    out.hold((dry ? QStringLiteral("To upload to %1: %2\n") : QStringLiteral("Uploaded to %1: %2\n"))
                 .arg(report.uploadFolder, report.uploads.join(QStringLiteral(", "))));
    if (dry) {
        if (!report.pageKnown)
            out.hold(QStringLiteral("No local copy of the page to compare with: get fetches it\n"));
        else if (report.pageDifference.isEmpty())
            out.hold(QStringLiteral("The page would not change\n"));
        else
            out.hold(report.pageDifference);
    }
    return done;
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
        {"change", 0, 0, Writes::Yes,
         [](wf::Session &s, const QStringList &, CommandOutput &) { return s.changeFile().has_value(); }},
        {"diff", 0, 0, Writes::No, printing(diff)},
        {"save", 0, 0, Writes::Yes, [](wf::Session &s, const QStringList &, CommandOutput &) { return s.saveSetup(); }},
        {"show", 0, 0, Writes::No, printing(show)},
        {"get", 0, 0, Writes::Yes, online([](wf::Session &s) { s.getFile(); })},
        {"send", 0, 0, Writes::Yes, sending([](wf::Session &s, const QStringList &) { return s.sendFile(); })},
        {"publish", 0, 0, Writes::Yes,
         [](wf::Session &s, const QStringList &, CommandOutput &) { return s.publish(); }},
        {"release", 1, INT_MAX, Writes::Yes, release},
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
             wf::PageDifference difference;
             const bool checked = loggedOn(s, false, [&] { current = s.checkPage(difference); });
             out.holdWriter(
                 [difference = std::move(difference)](const wf::TextSink &write) { difference.writeUnified(write); });
             return checked && current;
         }},
        {"restore", 0, 1, Writes::WithArgument, restore},
    };
    return table;
}

// Whether the command line asks for the program's version: --version before
// the command (or without one). After the command it is release's option,
// the items' Version, and the parser takes it as that.
bool asksForVersion(const QStringList &arguments)
{
    static const QStringList takesValue = {QStringLiteral("--folder"), QStringLiteral("--setup"),
                                           QStringLiteral("--trust"),  QStringLiteral("--title"),
                                           QStringLiteral("--notes"),  QStringLiteral("--section")};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--version"))
            return true;
        if (argument == QLatin1String("--") || !argument.startsWith(QLatin1Char('-')))
            return false;
        if (takesValue.contains(argument))
            ++i;
    }
    return false;
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "wrenfold-cli: %s\n\n%s", qPrintable(message), kUsageText);
    return kUsage;
}

// How the command line's options set up a Session.
struct SessionOptions
{
    QString folder;
    bool writes = false;
    bool verify = false;
    bool force = false;
};

// The status lines of a Session on standard output, and a transfer's (or a
// checksum's) progress on a terminal.
class SessionPrinters
{
public:
    explicit SessionPrinters(wf::Session &session)
        : m_trace(session.lTrace(), stdout), m_ftpTrace(session.lFTPTrace(), stdout), m_progress(stderr)
    {
        m_progress.watch(session.ftpGet());
        m_progress.watch(session.ftpSend());
        m_progress.watch(session.hasher());
        m_trace.setBeforeWrite([this] { m_progress.clearLine(); });
        m_ftpTrace.setBeforeWrite([this] { m_progress.clearLine(); });
        // The line that says what the command waits for is the last one
        // for as long as it waits: it is shown at once.
        QObject::connect(&session, &wf::Session::waiting, &session, [this] { flush(); });
    }
    void flush()
    {
        m_trace.flush();
        m_ftpTrace.flush();
    }

private:
    wf::LogPrinter m_trace;
    wf::LogPrinter m_ftpTrace;
    // Progress out of the way of the status lines that share the terminal.
    wf::TerminalProgress m_progress;
};

void applyOptions(wf::Session &session, const SessionOptions &options)
{
    // The window's stored choice does not count here: only the options do.
    session.setVerifyAfterSending(options.verify);
    session.setSendEvenIfChanged(options.force);
    session.setReplaceChangedItems(options.force);
}

// SIGINT and SIGTERM cancel the action under way: the command then fails
// at that step, undoes what it started on the server and logs off.
void cancelOnInterrupt(wf::InterruptSignals &interrupts, wf::Session &session)
{
    QObject::connect(&interrupts, &wf::InterruptSignals::interrupted, &session, [&session] { session.cancel(); });
}

// The last status line that tells why a command failed, for a summary.
QString lastProblem(wf::Session &session)
{
    const QStringList lines = session.lTrace().lines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1String("EXCEPTION: ")) || line->startsWith(QLatin1String("Warning: ")) ||
            line->startsWith(QLatin1String("Not sent: ")))
            return *line;
    }
    return QStringLiteral("see the lines above");
}

// publish --all, check --all: the command for every Setup of the folder in
// turn, each in a Session of its own (and with its own lock), then one
// summary line per Setup. A Setup that fails does not stop the others.
bool runEverySetup(const QString &commandName, const SessionOptions &options, wf::ConsolePrompts &prompts,
                   wf::InterruptSignals &interrupts)
{
    const bool publish = commandName == QLatin1String("publish");
    // Every entry named as a setup file, each with why it is not run: one
    // that is a link, a named pipe or a folder gets its summary line all the
    // same, so that it is not passed over unseen.
    QList<std::pair<QString, QString>> setups;
    const QStringList files =
        QDir(options.folder)
            .entryList({QStringLiteral("*.wfs")}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    for (const QString &file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        if (!wf::setupNameProblem(name).isEmpty())
            continue;
        QString refusal;
        try {
            wf::refuseNonRegular(QDir(options.folder).filePath(file));
        } catch (const wf::Error &e) {
            refusal = e.message();
        }
        setups.append({name, refusal});
    }
    if (setups.isEmpty()) {
        prompts.message(wf::MessageIcon::Error,
                        QStringLiteral("The folder %1 holds no Setup").arg(QDir::toNativeSeparators(options.folder)),
                        wf::MessageButtons::Ok);
        return false;
    }
    QStringList summary;
    bool allWell = true;
    for (const auto &[name, refusal] : std::as_const(setups)) {
        if (!refusal.isEmpty()) {
            allWell = false;
            summary << wf::escapedControls(name) + QStringLiteral(": failed: ") + wf::escapedControls(refusal);
            continue;
        }
        std::fprintf(stdout, "== %s\n", qPrintable(wf::escapedControls(name)));
        std::fflush(stdout);
        wf::Session session(options.folder, prompts);
        session.setLocking(options.writes);
        SessionPrinters printers(session);
        cancelOnInterrupt(interrupts, session);
        QString outcome;
        bool well = false;
        try {
            session.startUpWith(name);
            applyOptions(session, options);
            if (publish) {
                bool sent = false;
                const bool live = session.publish(true, nullptr, &sent);
                well = live && session.failedWrites() == 0;
                if (!live)
                    outcome = QStringLiteral("failed: ") + lastProblem(session);
                else if (session.failedWrites() > 0)
                    outcome = QStringLiteral("failed: a file could not be written (see the warnings)");
                else
                    outcome = sent ? QStringLiteral("published") : QStringLiteral("up to date");
            } else {
                bool current = false;
                wf::PageDifference difference;
                const bool checked = loggedOn(session, false, [&] { current = session.checkPage(difference); });
                well = checked && current;
                outcome = !checked  ? QStringLiteral("failed: ") + lastProblem(session)
                          : current ? QStringLiteral("up to date")
                                    : QStringLiteral("not up to date: the page does not carry the list");
            }
        } catch (const std::exception &e) {
            outcome = QStringLiteral("failed: ") + wf::messageOf(e);
        }
        printers.flush();
        allWell = allWell && well;
        summary << wf::escapedControls(name) + QStringLiteral(": ") + wf::escapedControls(outcome);
        if (wf::InterruptSignals::received())
            break;
    }
    const QByteArray text = (summary.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
    return allWell;
}

} // namespace

int main(int argc, char *argv[])
{
    wf::turnOffCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));

    if (asksForVersion(QCoreApplication::arguments())) {
        std::printf("wrenfold-cli %s\n", qPrintable(wf::programVersion()));
        return kSuccess;
    }

    QCommandLineParser parser;
    const QCommandLineOption folderOption(QStringLiteral("folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption setupOption(QStringLiteral("setup"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption trustOption(QStringLiteral("trust"), QString(), QStringLiteral("FINGERPRINT"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption verifyOption(QStringLiteral("verify"));
    const QCommandLineOption allOption(QStringLiteral("all"));
    const QCommandLineOption titleOption(QStringLiteral("title"), QString(), QStringLiteral("T"));
    const QCommandLineOption versionOption(QStringLiteral("version"), QString(), QStringLiteral("V"));
    const QCommandLineOption notesOption(QStringLiteral("notes"), QString(), QStringLiteral("N"));
    const QCommandLineOption sectionOption(QStringLiteral("section"), QString(), QStringLiteral("S"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOptions({folderOption, setupOption, trustOption, helpOption, forceOption, verifyOption, allOption,
                       titleOption, versionOption, notesOption, sectionOption, dryRunOption});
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
    const QString name = args.first();
    const QStringList commandArgs = args.mid(1);
    if (commandArgs.size() < command->minArgs)
        return usageError(QStringLiteral("the command \"%1\" needs at least one file name").arg(name));
    if (commandArgs.size() > command->maxArgs)
        return usageError(command->maxArgs == 0 ? QStringLiteral("the command \"%1\" takes no arguments").arg(name)
                                                : QStringLiteral("the command \"%1\" takes one argument").arg(name));
    const bool isRelease = name == QLatin1String("release");
    const bool dryRun = parser.isSet(dryRunOption);
    const bool sends = (QStringList{"send", "publish", "restore"}.contains(name) &&
                        (name != QLatin1String("restore") || !commandArgs.isEmpty())) ||
                       (isRelease && !dryRun);
    if (parser.isSet(forceOption) && !sends && name != QLatin1String("save"))
        return usageError(QStringLiteral("--force goes with send, publish, release, restore N and save"));
    if (parser.isSet(verifyOption) && !sends)
        return usageError(QStringLiteral("--verify goes with send, publish, release and restore N"));
    if (parser.isSet(allOption) && name != QLatin1String("publish") && name != QLatin1String("check"))
        return usageError(QStringLiteral("--all goes with publish and check"));
    if (parser.isSet(allOption) && parser.isSet(setupOption))
        return usageError(QStringLiteral("--all runs every Setup: it does not go with --setup"));
    for (const QCommandLineOption *option :
         {&titleOption, &versionOption, &notesOption, &sectionOption, &dryRunOption}) {
        if (parser.isSet(*option) && !isRelease)
            return usageError(QStringLiteral("--%1 goes with release").arg(option->names().first()));
    }
    const bool writes = (command->writes == Writes::Yes && !(isRelease && dryRun)) ||
                        (command->writes == Writes::WithArgument && !commandArgs.isEmpty());
    if (name == QLatin1String("restore") && !commandArgs.isEmpty() && !namesABackup(commandArgs.first()))
        return usageError(QStringLiteral("restore takes the number of a backup (1 for the newest), its own number "
                                         "(#21) or its file name"));
    for (const QString &file : commandArgs) {
        // Files are sent from the local folder under their own names.
        if (!isRelease && (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'))))
            return usageError(QStringLiteral("\"%1\" is a path: upload takes the names of files in the local folder "
                                             "(LocalFileDirectory)")
                                  .arg(file));
    }
    wf::ReleaseRequest &request = releaseOptions();
    const auto optional = [&](const QCommandLineOption &option) -> std::optional<QString> {
        if (!parser.isSet(option))
            return std::nullopt;
        return parser.value(option);
    };
    request.title = optional(titleOption);
    request.version = optional(versionOption);
    request.notes = optional(notesOption);
    request.section = optional(sectionOption);
    request.dryRun = dryRun;

    const wf::CurlGlobal curl;
    wf::ConsolePrompts prompts;
    prompts.setTrustedFingerprint(parser.value(trustOption));
    SessionOptions options;
    options.folder = wf::defaultProgramFolder();
    options.writes = writes;
    options.verify = parser.isSet(verifyOption);
    options.force = parser.isSet(forceOption);
    if (parser.isSet(folderOption)) {
        options.folder = parser.value(folderOption);
        if (!QFileInfo(options.folder).isDir()) {
            prompts.message(
                wf::MessageIcon::Error,
                QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(options.folder)),
                wf::MessageButtons::Ok);
            return kFailed;
        }
        options.folder = QFileInfo(options.folder).absoluteFilePath();
    }

    wf::InterruptSignals interrupts;
    const auto interrupted = [] {
        if (const int signal = wf::InterruptSignals::received()) {
            std::fprintf(stderr,
                         "Interrupted: %s stopped the command; the transfer under way was cancelled and Wrenfold "
                         "logged off (the status lines tell what was undone)\n",
                         signal == SIGINT ? "SIGINT" : "SIGTERM");
            return kSignalled + signal;
        }
        return 0;
    };

    if (parser.isSet(allOption)) {
        const bool allWell = runEverySetup(name, options, prompts, interrupts);
        if (const int code = interrupted())
            return code;
        return allWell ? kSuccess : kFailed;
    }

    wf::Session session(options.folder, prompts);
    // A command that only reads may run while another Wrenfold works on the
    // Setup.
    session.setLocking(writes);
    SessionPrinters printers(session);

    bool opened = false;
    if (parser.isSet(setupOption))
        opened = wf::runCommand(prompts, [&] { session.startUpWith(parser.value(setupOption)); });
    else
        opened = session.startUp();
    if (!opened)
        return kFailed;
    applyOptions(session, options);

    cancelOnInterrupt(interrupts, session);

    bool succeeded = false;
    CommandOutput out([&] { printers.flush(); });
    const bool ok = wf::runCommand(prompts, [&] { succeeded = command->run(session, commandArgs, out); });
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
