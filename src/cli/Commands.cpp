/*
 * Declares every command-line command as one row of a static table: its argument rules, options,
 * whether it writes, its help text and the functions that run it. Most run functions are built by
 * small wrappers. printing is for commands that only print, while online and sending are for
 * commands that need a log-on through loggedOn, which logs off also when the body throws. Output
 * is either streamed at once (generate) or held until the command ends. Commands that take --all
 * also supply a per-Setup function that fills a one-line outcome for the summary.
 */
#include "cli/Commands.h"

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/ControlText.h"
#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/SecretText.h"
#include "cli/CommandOutput.h"
#include "cli/SecretInput.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/Fields.h"
#include "page/LineDiff.h"

#include <QFileInfo>
#include <QStringListModel>

#include <climits>

namespace wf {

namespace {

void generate(Session &session, CommandOutput &out)
{
    // Each generated line is written at once rather than held, so a long list never sits whole in
    // memory.
    session.generate([&](QStringView line) { out.writeLine(line); });
}

void diff(Session &session, CommandOutput &out)
{
    // The difference is computed now, while the Session is open. Its unified text is made only
    // when the output finishes, and then piece by piece.
    out.holdWriter([difference = session.diffPage()](const TextSink &write) { difference.writeUnified(write); });
}

void show(Session &session, CommandOutput &out)
{
    for (const QString &line : session.settingsLines())
        out.hold(line + QLatin1Char('\n'));
}

// Runs `body` between a log-on and a log-off of one of the two FTP clients.
// A failed log-on has been reported already and makes the command fail; the
// client is logged off also when `body` fails. Then the failure of `body` is
// the one reported as the error, the first cause first; a failed log-off
// after it only adds a status line.
bool loggedOn(Session &session, bool upload, const std::function<void()> &body)
{
    // When the log-on fails, no log-off is attempted and the body never runs.
    if (!(upload ? session.uploadLogOn() : session.logOn()))
        return false;
    // Captured by reference: `upload` picks the log-off that matches the client that logged on.
    const auto logOff = [&] { upload ? session.uploadLogOff() : session.logOff(); };
    try {
        body();
    } catch (...) {
        // The caught exception is rethrown unchanged after the log-off attempt, so it is the
        // failure the caller sees.
        logOffAfterFailure(session.lTrace(), logOff);
        throw;
    }
    // The log-off after success sits outside the try: if it throws, the exception propagates with
    // no second log-off.
    logOff();
    return true;
}

// restore: prints the backups of the page, numbered from 1 (the newest),
// each with its own number ("#21", which another get does not move on) and
// its file name; restore N, restore #S or restore NAME: puts that backup in
// place of the local page and sends it.
bool restore(Session &session, const CommandOptions &options, CommandOutput &out)
{
    // With no argument, restore only lists the backups. It writes nothing and needs no log-on,
    // which matches Writes::WithArgument.
    if (options.arguments.isEmpty()) {
        const QList<PageBackup> backups = session.pageBackups();
        for (qsizetype i = 0; i < backups.size(); ++i) {
            const PageBackup &backup = backups.at(i);
            // One kept before backups were numbered has no number of its own.
            const QString own = backup.sequence > 0 ? QStringLiteral("#%1").arg(backup.sequence) : QStringLiteral("-");
            out.hold(QStringLiteral("%1  %2  %3  %4 Bytes  %5\n")
                         .arg(i + 1)
                         .arg(own, backup.fetched.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .arg(backup.size)
                         .arg(escapedControls(QFileInfo(PageBackups::syncedPath(backup)).fileName())));
        }
        return true;
    }
    const QString which = options.arguments.first();
    // A backup that is not there fails here, before any log-on.
    session.findBackup(which);
    bool sent = false;
    // Fails both when the log-on fails and when restoreBackup reports that the page was not sent.
    return loggedOn(session, false, [&] { sent = session.restoreBackup(which); }) && sent;
}

// Files are sent from the local folder under their own names: a path is
// refused.
QString pathProblem(const QString &name)
{
    // Both slash kinds are refused on every platform, so "a\\b" is a path even where the backslash
    // is no separator.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        return QString();
    return QStringLiteral("\"%1\" is a path: upload takes the names of files in the local folder "
                          "(LocalFileDirectory)")
        .arg(name);
}

// Whether `which` can name a backup for "restore": a number from 1, "#"
// and a number from 1, or a name (looked for among the backups).
QString backupProblem(const QString &which)
{
    bool isNumber = false;
    bool names = false;
    // "#21" passes. "#0" fails the > 0 test, and "#x" parses as 0 with isNumber false, so both are
    // refused.
    if (which.startsWith(QLatin1Char('#'))) {
        names = which.mid(1).toLongLong(&isNumber) > 0 && isNumber;
    } else {
        const int number = which.toInt(&isNumber);
        // A plain number must be positive, so "0" and "-3" are refused. Text that is not a number
        // is taken as a file name unless it is blank.
        names = isNumber ? number > 0 : !which.trimmed().isEmpty();
    }
    if (!names)
        return QStringLiteral("restore takes the number of a backup (1 for the newest), its own number (#21) or its "
                              "file name");
    // Numbers also reach pathProblem, which passes them since they hold no slash. A name such as
    // "dir/x.html" is refused here.
    return pathProblem(which);
}

QString itemLine(const FileItem &item)
{
    // The fields come in a fixed order, with Version, Section and Notes only when non-empty.
    // Example: title T, size 10, date D, checksum C gives "Title \"T\", Size 10, Date D, SHA-256
    // C".
    QStringList parts{QStringLiteral("Title \"%1\"").arg(item.title)};
    if (!item.version.isEmpty())
        parts << QStringLiteral("Version \"%1\"").arg(item.version);
    parts << QStringLiteral("Size %1").arg(item.size) << QStringLiteral("Date %1").arg(item.date);
    if (!item.section.isEmpty())
        parts << QStringLiteral("Section \"%1\"").arg(item.section);
    if (!item.notes.isEmpty())
        parts << QStringLiteral("Notes \"%1\"").arg(item.notes);
    parts << QStringLiteral("SHA-256 %1").arg(item.checksum);
    // The joined field text is escaped once, after the quotes are added. The file name is escaped
    // separately.
    return QStringLiteral("  ") + escapedControls(item.fileName) + QStringLiteral(": ") +
           escapedControls(parts.join(QStringLiteral(", "))) + QLatin1Char('\n');
}

// release FILE...: see Session::release(). A dry run prints what it would do.
bool release(Session &session, const CommandOptions &options, CommandOutput &out)
{
    ReleaseRequest request;
    request.files = options.arguments;
    request.title = options.value(Option::Title);
    request.version = options.value(Option::Version);
    request.notes = options.value(Option::Notes);
    request.section = options.value(Option::Section);
    request.dryRun = options.has(Option::DryRun);
    ReleaseReport report;
    // The report is printed even when release returns false; `done` only decides the command's
    // result.
    const bool done = session.release(request, report);
    const bool dry = request.dryRun;
    out.hold((dry ? QStringLiteral("Items to add (%1):\n") : QStringLiteral("Items added (%1):\n"))
                 .arg(report.items.size()));
    for (const FileItem &item : std::as_const(report.items))
        out.hold(itemLine(item));
    if (!report.updated.isEmpty()) {
        out.hold((dry ? QStringLiteral("Items to update (%1):\n") : QStringLiteral("Items updated (%1):\n"))
                     .arg(report.updated.size()));
        for (const FileItem &item : std::as_const(report.updated))
            out.hold(itemLine(item));
    }
    if (!report.copies.isEmpty())
        out.hold((dry ? QStringLiteral("To copy into the local folder: %1\n")
                      : QStringLiteral("Copied into the local folder: %1\n"))
                     .arg(report.copies.join(QStringLiteral(", "))));
    // This line is printed even when there are no uploads, and then it ends right after the colon.
    out.hold((dry ? QStringLiteral("To upload to %1: %2\n") : QStringLiteral("Uploaded to %1: %2\n"))
                 .arg(report.uploadFolder, report.uploads.join(QStringLiteral(", "))));
    // Only a dry run prints the page difference. A real release has already published it.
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

// The last status line that tells why a command failed, for a summary.
QString lastProblem(Session &session)
{
    // The search runs from the newest line backwards, so the most recent problem line is the one
    // reported.
    const QStringList lines = session.lTrace().lines();
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(QLatin1String("EXCEPTION: ")) || line->startsWith(QLatin1String("Warning: ")) ||
            line->startsWith(QLatin1String("Not sent: ")))
            return *line;
    }
    return QStringLiteral("see the lines above");
}

// publish for one Setup of --all: sends only a page that changes.
bool publishSetup(Session &session, const CommandOptions &, QString &outcome)
{
    bool sent = false;
    // `live` is publish's result. `sent` separates "published" from "up to date" once it
    // succeeded.
    const bool live = session.publish(true, nullptr, &sent);
    if (!live)
        outcome = QStringLiteral("failed: ") + lastProblem(session);
    else if (session.failedWrites() > 0)
        outcome = QStringLiteral("failed: a file could not be written (see the warnings)");
    else
        outcome = sent ? QStringLiteral("published") : QStringLiteral("up to date");
    return live && session.failedWrites() == 0;
}

// The files of a check that are missing or differ from their items.
QStringList missingOrDiffering(const QList<ServerFileCheck> &checks)
{
    QStringList names;
    for (const ServerFileCheck &check : checks) {
        // Each check is passed alone in a one-element list, so that anyMissingOrDiffers judges one
        // file at a time.
        if (anyMissingOrDiffers({check}))
            names << escapedControls(check.fileName);
    }
    return names;
}

// check --files: Check Files on Server, whose status lines are the report.
// Fails when a file is missing or differs, or the server could not be asked.
bool checkFiles(Session &session, QString *outcome)
{
    const std::optional<QList<ServerFileCheck>> checks = session.checkFilesOnServer();
    // No result at all means the server could not be asked, and that is a failure too.
    const bool well = checks && !anyMissingOrDiffers(*checks);
    // `outcome` is null for a single-Setup run, where the status lines are the whole report.
    if (outcome) {
        if (!checks)
            *outcome = QStringLiteral("failed: ") + lastProblem(session);
        else if (!well)
            *outcome = QStringLiteral("files missing or different on the server: ") +
                       missingOrDiffering(*checks).join(QStringLiteral(", "));
        else
            *outcome = QStringLiteral("the files are on the server");
    }
    return well;
}

// check --links: the links to other sites, asked for over HTTP(S). Fails
// when one is not there.
bool checkLinks(Session &session, QString *outcome)
{
    const LinkChecks links = session.checkLinksOnTheirSites();
    QStringList missing;
    for (const ServerFileCheck &check : links.checks) {
        // Only the Missing state counts: a link in any other state does not fail the check.
        if (check.state == ServerFileState::Missing)
            missing << escapedControls(check.fileName);
    }
    if (outcome)
        *outcome = missing.isEmpty() ? QStringLiteral("the links answer")
                                     : QStringLiteral("links not there: ") + missing.join(QStringLiteral(", "));
    return missing.isEmpty();
}

// check --files and --links, each when asked.
bool checkFilesAndLinks(Session &session, const CommandOptions &options, QString *outcome)
{
    QStringList outcomes;
    QString words;
    bool well = true;
    if (options.has(Option::Files)) {
        // `words` is reused for the links check, which overwrites it after it has been appended
        // here.
        well = checkFiles(session, &words);
        outcomes << words;
    }
    if (options.has(Option::Links)) {
        // checkLinks is called before `&& well`, so the links are still checked after the files
        // check failed, and an earlier failure is kept.
        well = checkLinks(session, &words) && well;
        outcomes << words;
    }
    if (outcome)
        *outcome = outcomes.join(QStringLiteral("; "));
    return well;
}

bool checkSetup(Session &session, const CommandOptions &options, QString &outcome)
{
    // With --files or --links, the page itself is not compared.
    if (options.has(Option::Files) || options.has(Option::Links))
        return checkFilesAndLinks(session, options, &outcome);

    bool current = false;
    PageDifference difference;
    // The difference is filled but not printed: under --all only the summary line reports it.
    const bool checked = loggedOn(session, false, [&] { current = session.checkPage(difference); });
    outcome = !checked  ? QStringLiteral("failed: ") + lastProblem(session)
              : current ? QStringLiteral("up to date")
                        : QStringLiteral("not up to date: the page does not carry the list");
    return checked && current;
}

// set: FIELD=VALUE, or FTPPassword alone (read from standard input). The
// password is never taken from the command line, where other users see it
// (the process list) and the shell keeps it (its history).
QString settingArgumentProblem(const QString &argument)
{
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString field = equals < 0 ? argument : argument.left(equals);
    // The field name is compared without case, so "ftppassword=x" is refused as well.
    const bool password = QStringView(field).compare(setting::FTPPassword, Qt::CaseInsensitive) == 0;
    if (password && equals >= 0)
        return QStringLiteral("set does not take FTPPassword=... on the command line, where other users and the "
                              "shell's history see it: give set FTPPassword alone and type the password, or send "
                              "it to standard input");
    // FTPPassword with no value passes; setSettings reads the password itself.
    if (password)
        return QString();
    if (equals < 0)
        return QStringLiteral("set takes FIELD=VALUE, not \"%1\" (set FTPPassword alone reads the password from "
                              "standard input)")
            .arg(argument);
    // An unknown field name is a usage error, found before the command runs, so changeSettings
    // never sees it.
    if (!fields::findSetting(field))
        return QStringLiteral("set: there is no setting \"%1\" (show prints their names)").arg(field);
    return QString();
}

// set FIELD=VALUE...: see Session::changeSettings(). Each refused value is
// one line of the error.
bool setSettings(Session &session, const CommandOptions &options, CommandOutput &)
{
    QList<SettingChange> changes;
    for (const QString &argument : options.arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // The split is at the first '=', so a value may hold '=': "Title=a=b" sets Title to "a=b".
        if (equals >= 0) {
            changes.append({argument.left(equals), argument.mid(equals + 1)});
            continue;
        }
        // Any argument without '=' is FTPPassword alone, the only such form the argument check
        // accepts. One line is read for each such argument.
        std::optional<QString> password = readSecretLine(
            QStringLiteral("FTP password of Setup %1: ").arg(escapedControls(session.currentSetupName())));
        // Standard input ending early throws before changeSettings runs, so no setting is changed.
        if (!password)
            throw Error(QStringLiteral("set FTPPassword: standard input ended before a line of it: no password was "
                                       "read, and nothing was changed"));
        changes.append({setting::FTPPassword.toString(), *password});
        // The line read is wiped once it has been copied into `changes`. The copies in `changes`
        // are wiped after the save, whatever its outcome.
        wipe(*password);
    }
    // Every change is passed in one call; by the command's help, nothing is saved when any value
    // is refused.
    const bool saved = session.changeSettings(changes);
    for (SettingChange &change : changes)
        wipe(change.value);
    return saved;
}

using Run = CommandDeclaration::Run;

// Wraps a function that only prints: it ignores the options and returns true unless the function
// throws.
Run printing(void (*f)(Session &, CommandOutput &))
{
    return [f](Session &s, const CommandOptions &, CommandOutput &out) {
        f(s, out);
        return true;
    };
}

Run online(void (*f)(Session &))
{
    // The result is only whether the log-on succeeded; a failure inside `f` throws through
    // loggedOn.
    return [f](Session &s, const CommandOptions &, CommandOutput &) { return loggedOn(s, false, [&] { f(s); }); };
}

// A command that sends the page fails also when the page was not sent or
// did not pass the check after sending.
Run sending(bool (*f)(Session &))
{
    // Both must hold: the log-on succeeded, and `f` reported that the page went out.
    return [f](Session &s, const CommandOptions &, CommandOutput &) {
        bool sent = false;
        return loggedOn(s, false, [&] { sent = f(s); }) && sent;
    };
}

// These are the argument rules: a count range and an optional per-argument check. kBackup allows 0
// or 1 argument, and kSettings and the file rules allow 1 up to INT_MAX.
const ArgumentsDeclaration kNoArguments;
// release accepts paths anywhere. upload, through pathProblem, takes only bare names of the local
// folder.
const ArgumentsDeclaration kFilesAnywhere{"FILE", "file name", 1, INT_MAX, nullptr};
const ArgumentsDeclaration kLocalFiles{"FILE", "file name", 1, INT_MAX, pathProblem};
const ArgumentsDeclaration kBackup{"N", "backup", 0, 1, backupProblem};
const ArgumentsDeclaration kCommandName{"COMMAND", "command", 0, 1, nullptr};
const ArgumentsDeclaration kSettings{"FIELD=VALUE", "setting", 1, INT_MAX, settingArgumentProblem};
const ArgumentsDeclaration kSetupName{"NAME", "Setup name", 1, 1, setupNameProblem};

} // namespace

const QList<CommandDeclaration> &commandDeclarations()
{
    // A function-local static, built once on the first call. Pointers to its rows, as CommandLine
    // holds, stay valid to the end of the program.
    static const QList<CommandDeclaration> table = {
        {"generate",
         kNoArguments,
         {},
         {},
         Writes::No,
         {{"generate", "print the generated list of the Setup, as it would stand in the page"}},
         printing(generate),
         {}},
        {"change",
         kNoArguments,
         {},
         {},
         Writes::Yes,
         {{"change", "merge the list into the local copy of the page (Change File)"}},
         [](Session &s, const CommandOptions &, CommandOutput &) { return s.changeFile().has_value(); },
         {}},
        {"diff",
         kNoArguments,
         {},
         {},
         Writes::No,
         {{"diff", "print how change would alter the local page, as diff -u does,\n"
                   "without altering it"}},
         printing(diff),
         {}},
        {"save",
         kNoArguments,
         {Option::Force},
         {},
         Writes::Yes,
         {{"save", "write the Setup's setup file and items file"}},
         [](Session &s, const CommandOptions &, CommandOutput &) { return s.saveSetup(); },
         {}},
        {"show",
         kNoArguments,
         {},
         {},
         Writes::No,
         {{"show", "print the Setup's settings as FIELD=VALUE (the password masked)"}},
         printing(show),
         {}},
        {"set",
         kSettings,
         {},
         {},
         Writes::Yes,
         {{"set FIELD=VALUE...", "change settings of the Setup (the fields show prints) with the\n"
                                 "checks of the Settings tab, then save it; nothing is saved when\n"
                                 "any value is refused"},
          {"set FTPPassword", "read the FTP password from standard input (asked without echo\n"
                              "on a terminal); it is never taken from the command line"}},
         setSettings,
         {}},
        {"new",
         kSetupName,
         {},
         {},
         Writes::Yes,
         {{"new NAME", "make the Setup NAME with the defaults of a new Setup and write\n"
                       "its files; an existing Setup is refused"}},
         [](Session &s, const CommandOptions &options, CommandOutput &) {
             // kSetupName takes exactly one argument, so first() always has an element here.
             return s.createSetup(options.arguments.first());
         },
         {}},
        {"get",
         kNoArguments,
         {},
         {},
         Writes::Yes,
         {{"get", "log on, fetch the page (and the items file when it is kept on\n"
                  "the server), keep a backup of the page, log off"}},
         online([](Session &s) { s.getFile(); }),
         {}},
        {"send",
         kNoArguments,
         {Option::Force, Option::Verify},
         {},
         Writes::Yes,
         {{"send", "log on, send the page (and the items file), log off; the page\n"
                   "on the server is replaced only once it has arrived whole"}},
         sending([](Session &s) { return s.sendFile(); }),
         {}},
        {"publish",
         kNoArguments,
         {Option::Force, Option::Verify, Option::All, Option::UploadMissing},
         {},
         Writes::Yes,
         {{"publish", "log on, fetch the page, merge the list into it, send it, log off;\n"
                      "with --all, for every Setup, sending only pages that change"}},
         [](Session &s, const CommandOptions &, CommandOutput &) { return s.publish(); },
         publishSetup},
        {"release",
         kFilesAnywhere,
         {Option::Force, Option::Verify, Option::Title, Option::Version, Option::Notes, Option::Section,
          Option::DryRun},
         {},
         Writes::UnlessDryRun,
         {{"release FILE...", "add an item for each file (copied into the local folder when it\n"
                              "is elsewhere; a bare name is a file of the local folder), upload\n"
                              "the files, publish the page with the new items and save the\n"
                              "Setup; the items are kept only once the page carries them"}},
         release,
         {}},
        {"upload",
         kLocalFiles,
         {},
         {},
         Writes::No,
         {{"upload FILE...", "log on to the upload folder and send the named files of the\n"
                             "local folder (LocalFileDirectory) in the order given, log off"}},
         [](Session &s, const CommandOptions &options, CommandOutput &) {
             // `true` picks the upload client. The files are sent in the order they were given.
             return loggedOn(s, true, [&] { s.sendFiles(options.arguments); });
         },
         {}},
        {"list",
         kNoArguments,
         {},
         {},
         Writes::No,
         {{"list", "log on and print the names in the page's server folder, log off"}},
         [](Session &s, const CommandOptions &, CommandOutput &out) {
             return loggedOn(s, false, [&] {
                 // The listing is read inside the body, while still logged on. Each name becomes
                 // one escaped, held line.
                 for (const QString &name : s.lFiles().stringList())
                     out.hold(escapedControls(name) + QLatin1Char('\n'));
             });
         },
         {}},
        {"check",
         kNoArguments,
         {Option::All, Option::Files, Option::Links},
         {},
         Writes::No,
         {{"check", "log on, fetch the page into a temporary file and compare it with\n"
                    "the list of the Setup, log off: exit status 0 when the page\n"
                    "carries that list, 1 when not (the difference is printed)"},
          {"check --files", "log on to the upload folder and look there for each item's\n"
                            "file: one line per file missing, of another size or another\n"
                            "checksum, then a summary; exit status 1 when one is missing\n"
                            "or differs"},
          {"check --links", "ask the sites that items link to for their files (HEAD);\n"
                            "exit status 1 when one is not there"}},
         [](Session &s, const CommandOptions &options, CommandOutput &out) {
             // With --files or --links the page comparison is skipped, and nothing is held for
             // printing.
             if (options.has(Option::Files) || options.has(Option::Links))
                 return checkFilesAndLinks(s, options, nullptr);
             bool current = false;
             PageDifference difference;
             // The difference is filled only when checkPage runs; after a failed log-on it stays
             // default-constructed.
             const bool checked = loggedOn(s, false, [&] { current = s.checkPage(difference); });
             // The writer is held whatever the result, so any difference prints after the
             // log-off's status lines.
             out.holdWriter(
                 [difference = std::move(difference)](const TextSink &write) { difference.writeUnified(write); });
             // False both when the log-on or the check failed and when the page does not carry the
             // list; the help gives exit status 1 for the latter.
             return checked && current;
         },
         checkSetup},
        {"restore",
         kBackup,
         {},
         {Option::Force, Option::Verify},
         Writes::WithArgument,
         {{"restore", "print the backups of the page that get keeps, numbered from 1\n"
                      "(the newest), each with its own number (#21) and file name"},
          {"restore N", "log on, put backup N in place of the local page and send it,\n"
                        "log off; N counts from the newest, so a get in between moves\n"
                        "it on to an older backup"},
          {"restore #S", "the same for the backup whose own number is S (as restore\n"
                         "prints it), which no get changes"},
          {"restore NAME", "the same for the backup with that file name"}},
         restore,
         {}},
        // Read by the command line itself: it runs nothing.
        {"help",
         kCommandName,
         {},
         {},
         Writes::No,
         {{"help", "show this help"}, {"help COMMAND", "show what COMMAND does and the options it takes"}},
         {},
         {}},
    };
    return table;
}

} // namespace wf
