#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wf {

class CommandOutput;
class Session;

// The options of wrenfold-cli that go with a command. --version (before
// the command) and --help are the program's own, not a command's.
enum class Option {
    Folder,
    Setup,
    Trust,
    Force,
    Verify,
    All,
    Title,
    Version,
    Notes,
    Section,
    DryRun,
    Files,
    Links,
    UploadMissing,
};

// An option as the command line takes it and --help describes it.
struct OptionDeclaration
{
    Option option;
    const char *name; // without the dashes
    // The name of its value in --help ("DIR"); nullptr for a switch.
    const char *valueName;
    // Taken by every command (--folder, --setup, --trust); the others only
    // by the commands that name them.
    bool everyCommand;
    // What --help says of it, lines apart by '\n'.
    const char *help;
};

// Two options that do not go together, and why: "--OPTION REASON: it does
// not go with --OTHER".
struct OptionConflict
{
    Option option;
    Option other;
    const char *reason;
};

// The options and the arguments given on the command line: a value that
// main() hands to the command.
class CommandOptions
{
public:
    bool has(Option option) const { return m_given.contains(option); }
    // The value given, or none when the option was not given.
    std::optional<QString> value(Option option) const;
    // The value given, or an empty text.
    QString text(Option option) const { return m_given.value(option); }
    void set(Option option, const QString &value) { m_given.insert(option, value); }

    // The command's arguments, after its name.
    QStringList arguments;

private:
    QHash<Option, QString> m_given;
};

// Whether a command writes the Setup's files or the local page, and so
// takes the Setup's lock.
enum class Writes {
    No,
    Yes,
    WithArgument, // only with an argument: restore N
    UnlessDryRun, // release, except for a dry run
};

// The arguments a command takes after its name.
struct ArgumentsDeclaration
{
    // Their name in --help ("FILE"); nullptr when it takes none.
    const char *valueName = nullptr;
    // What one is called when one is missing ("file name").
    const char *noun = nullptr;
    int min = 0;
    int max = 0;
    // Why an argument cannot be taken, in the sentence of a usage error;
    // empty when it can. nullptr: any argument goes.
    QString (*problem)(const QString &argument) = nullptr;
};

// One entry of the Commands of --help: how the command is written
// ("restore N") and what it does, lines apart by '\n'.
struct HelpEntry
{
    const char *label;
    const char *text;
};

// A command of wrenfold-cli: the one declaration from which the command
// line is read, --help is written, and the man page and the completion
// script are checked (--list-commands, --list-options).
struct CommandDeclaration
{
    // Runs the command on the Session that main() opened. What it prints
    // goes to `out`. It returns false when it failed after reporting the
    // failure itself; other failures throw.
    using Run = std::function<bool(Session &, const CommandOptions &, CommandOutput &)>;
    // Runs the command on one Setup of --all, with the options given:
    // whether it went well, and the words of its summary line ("published",
    // "failed: ..."). It reports its failures in the status lines, or throws.
    using RunOnSetup = std::function<bool(Session &, const CommandOptions &, QString &outcome)>;

    const char *name;
    ArgumentsDeclaration arguments;
    // The options it takes besides those every command takes; with
    // Option::All it has a RunOnSetup.
    QList<Option> options;
    // The options it takes only with an argument (restore N).
    QList<Option> optionsWithArgument;
    Writes writes;
    QList<HelpEntry> help;
    // Empty for "help", which main() does not run.
    Run run;
    RunOnSetup runOnSetup;
};

// What the command line asks for.
struct CommandLine
{
    enum class Action {
        Run,        // run `command` with `options`
        Print,      // print `text` to standard output and exit with success
        UsageError, // print `text` (the sentence) and the usage to standard error, exit 2
    };
    Action action = Action::UsageError;
    QString text;
    const CommandDeclaration *command = nullptr;
    CommandOptions options;
    // Whether the command, with these arguments and options, writes.
    bool writes = false;
};

// The options of the commands, in the order --help lists them.
const QList<OptionDeclaration> &optionDeclarations();

// Reads the program's arguments (the program's name first) against the
// table of `commands`: --version before the command, --help or help
// [COMMAND], --list-commands and --list-options give the text to print;
// else the command, with the options it takes and the number and kind of
// arguments it takes, or the sentence of a usage error.
CommandLine readCommandLine(const QStringList &arguments, const QList<CommandDeclaration> &commands);

// The text of --help: every option and every command of the table.
QString usageText(const QList<CommandDeclaration> &commands);

// The text of help COMMAND: how it is written, what it does and the
// options it takes.
QString commandHelp(const CommandDeclaration &command);

} // namespace wf
