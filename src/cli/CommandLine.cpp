/*
 * Turns the program's arguments into a CommandLine that runs a command, prints a text or reports a
 * usage error, and builds the --help texts from the same declarations. readCommandLine looks for a
 * program option before the command and lets QCommandLineParser read every declared option. It
 * then finds the command by the first positional argument and checks the argument count, each
 * given option, the pairs of kConflicts and each argument in turn; the first failure becomes the
 * usage error.
 */
#include "cli/CommandLine.h"

#include "app/ProgramVersion.h"

#include <QCommandLineParser>

namespace wf {

namespace {

// The columns where --help starts the words on an option and on a command.
constexpr qsizetype kOptionColumn = 17;
// Both columns count from the start of the line, including the two blanks appendEntry puts before
// each label.
constexpr qsizetype kCommandColumn = 13;
// The width a paragraph of --help is wrapped to.
constexpr qsizetype kTextWidth = 80;

const char kProgram[] = "wrenfold-cli";

const char kUsageHead[] = "Usage: wrenfold-cli [--folder DIR] [--setup NAME | --all] [--trust FINGERPRINT] [--force]\n"
                          "                    [--verify] COMMAND [ARG...]\n"
                          "       wrenfold-cli [OPTIONS] release FILE... [--title T] [--version V] [--notes N]\n"
                          "                    [--section S] [--dry-run]\n"
                          "\n"
                          "Keeps the list of downloads on a web page up to date, without a window.\n";

const char kUsageTail[] = "SIGINT (Ctrl+C) or SIGTERM stops a command on the server in good order: the\n"
                          "transfer under way is cancelled, the page on the server stays as it was, and\n"
                          "Wrenfold logs off; a second one ends it at once.\n"
                          "\n"
                          "Exit status: 0 on success, 1 when a command failed, 2 for a usage error,\n"
                          "130 after SIGINT and 143 after SIGTERM.\n";

// The options that are the program's own: they ask for no command.
// --version only before the command (after it, it is release's).
const QList<HelpEntry> kProgramOptions = {
    {"--version", "before the command: show the version of wrenfold-cli"},
    {"-h, --help", "show this help"},
};
// Also the long name of -h, which the option table does not hold, so the option listing adds it by
// hand.
const char kHelpName[] = "help";
// The program's --version counts only before the command; the table's "version" is release's
// option of the same spelling.
const char kVersionName[] = "version";
// Hidden from --help: the names of the commands and of the options, one a
// line, for the checks of the man page and the completion script.
const char kListCommands[] = "list-commands";
const char kListOptions[] = "list-options";

// The two options of a pair are refused together, and the reason describes the first: "--all runs
// every Setup: it does not go with --setup".
const QList<OptionConflict> kConflicts = {
    {Option::All, Option::Setup, "runs every Setup"},
    {Option::DryRun, Option::Force, "changes nothing"},
    {Option::DryRun, Option::Verify, "changes nothing"},
    {Option::UploadMissing, Option::Force, "uploads the missing files"},
};

// Every Option handed here must have an entry in the table: Q_UNREACHABLE lets the compiler assume
// the loop always returns.
const OptionDeclaration &declarationOf(Option option)
{
    for (const OptionDeclaration &declaration : optionDeclarations()) {
        if (declaration.option == option)
            return declaration;
    }
    Q_UNREACHABLE();
}

QString dashed(Option option)
{
    return QStringLiteral("--") + QLatin1String(declarationOf(option).name);
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList &words)
{
    // No words give an empty text and one word gives that word; from two on, all but the last are
    // joined by commas and the last is added after "and".
    if (words.size() < 2)
        return words.join(QString());
    return words.first(words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + words.last();
}

// One entry of a list in --help: its label, and its text from `column` on
// (on the next line when the label reaches that far).
void appendEntry(QString &text, const QString &label, const char *help, qsizetype column)
{
    const QString indent(column, QLatin1Char(' '));
    text += QStringLiteral("  ") + label;
    // To share the line, the label and its two blanks must end before `column`. "--folder DIR" (12
    // characters) gets 17 - 2 - 12 = 3 blanks, while "--trust FINGERPRINT" (19) moves its text to
    // the next line.
    if (label.size() + 2 < column)
        text += QString(column - 2 - label.size(), QLatin1Char(' '));
    else
        text += QLatin1Char('\n') + indent;
    // Each line break of the help text is followed by the indent, so every line of a several-line
    // text starts at the same column.
    text += QString::fromUtf8(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) + QLatin1Char('\n');
}

void appendOption(QString &text, const OptionDeclaration &option)
{
    QString label = QStringLiteral("--") + QLatin1String(option.name);
    // An option that takes a value shows its value name: "--setup NAME".
    if (option.valueName)
        label += QLatin1Char(' ') + QLatin1String(option.valueName);
    appendEntry(text, label, option.help, kOptionColumn);
}

void appendCommand(QString &text, const CommandDeclaration &command)
{
    for (const HelpEntry &entry : command.help)
        appendEntry(text, QLatin1String(entry.label), entry.text, kCommandColumn);
}

// `paragraph` in lines of kTextWidth at most, broken at blanks.
QString wrapped(const QString &paragraph)
{
    QString text;
    QString line;
    for (const QString &word : paragraph.split(QLatin1Char(' '))) {
        // A word moves to the next line when it and its blank would pass kTextWidth; a word on an
        // empty line always stays, so one longer than the width overruns alone.
        if (!line.isEmpty() && line.size() + 1 + word.size() > kTextWidth) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return text + line + QLatin1Char('\n');
}

// How the command is named where it takes an option: "restore N" for one
// that takes it only with an argument.
QString formTaking(const CommandDeclaration &command, Option option)
{
    const QString name = QLatin1String(command.name);
    if (command.optionsWithArgument.contains(option))
        return name + QLatin1Char(' ') + QLatin1String(command.arguments.valueName);
    return name;
}

bool takes(const CommandDeclaration &command, Option option, bool withArgument)
{
    // withArgument is true when the command was given arguments; commandHelp passes true so that
    // options taken only with an argument are listed too.
    return declarationOf(option).everyCommand || command.options.contains(option) ||
           (withArgument && command.optionsWithArgument.contains(option));
}

// The sentence that refuses `option` for `command`, naming the commands
// that take it.
QString notTaken(const QList<CommandDeclaration> &commands, const CommandDeclaration &command, Option option)
{
    QStringList takers;
    for (const CommandDeclaration &taker : commands) {
        // Takers are named in the order of the caller's list, each with its argument where it
        // takes the option only with one, then joined by listed().
        if (taker.options.contains(option) || taker.optionsWithArgument.contains(option))
            takers << formTaking(taker, option);
    }
    return QStringLiteral("%1 goes with %2, not with %3")
        .arg(dashed(option), listed(takers), QLatin1String(command.name));
}

bool writes(const CommandDeclaration &command, const CommandOptions &options)
{
    // Whether this particular call may change the Setup's files or the page: WithArgument depends
    // on arguments being given, UnlessDryRun on --dry-run being absent.
    switch (command.writes) {
    case Writes::No:
        return false;
    case Writes::Yes:
        return true;
    case Writes::WithArgument:
        return !options.arguments.isEmpty();
    case Writes::UnlessDryRun:
        return !options.has(Option::DryRun);
    }
    return true;
}

// The pointer returned points into `commands` and stays valid only while that list does, which
// also holds for CommandLine::command.
const CommandDeclaration *find(const QList<CommandDeclaration> &commands, const QString &name)
{
    for (const CommandDeclaration &command : commands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

CommandLine printing(const QString &text)
{
    CommandLine line;
    line.action = CommandLine::Action::Print;
    line.text = text;
    return line;
}

CommandLine usageError(const QString &sentence)
{
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.text = sentence;
    return line;
}

// The program's own option that stands before the command (--version, and
// the hidden lists), or an empty text. After the command, --version is
// release's, the items' Version.
QString programOption(const QStringList &arguments)
{
    // Index 0 is the program's name. The scan stops at "--" or at the first word without a leading
    // '-', the command, so in "release --version 2" the option stays release's.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--") || !argument.startsWith(QLatin1Char('-')))
            return QString();
        for (const char *name : {kVersionName, kListCommands, kListOptions}) {
            if (argument == QLatin1String("--") + QLatin1String(name))
                return QLatin1String(name);
        }
        // The value of an option that takes one is skipped, so in "--setup --version" the word
        // --version is the Setup's name, not the program option.
        for (const OptionDeclaration &option : optionDeclarations()) {
            if (option.valueName && argument == QLatin1String("--") + QLatin1String(option.name))
                ++i;
        }
    }
    return QString();
}

QString programListing(const QString &which, const QList<CommandDeclaration> &commands)
{
    QStringList names;
    if (which == QLatin1String(kVersionName))
        return QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), programVersion());
    if (which == QLatin1String(kListCommands)) {
        for (const CommandDeclaration &command : commands)
            names << QLatin1String(command.name);
    } else {
        for (const OptionDeclaration &option : optionDeclarations())
            names << QStringLiteral("--") + QLatin1String(option.name);
        // --help is not in the table and --version is there only as release's option; adding both
        // and removing duplicates lists each once.
        names << QStringLiteral("--") + QLatin1String(kVersionName) << QStringLiteral("--") + QLatin1String(kHelpName);
        names.removeDuplicates();
    }
    return names.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// help, help COMMAND, --help, COMMAND --help. With --help a command that
// is not known (or none) gets the whole help, as before a usage error.
CommandLine helpFor(const QStringList &args, bool helpOption, const QList<CommandDeclaration> &commands)
{
    // With --help every positional argument may name the command ("send --help" gives ["send"]);
    // without it the first is "help" itself and is dropped.
    const QStringList named = helpOption ? args : args.mid(1);
    if (named.isEmpty())
        return printing(usageText(commands));
    // "help a b" is an error, while with --help only the first name counts.
    if (!helpOption && named.size() > 1)
        return usageError(QStringLiteral("the command \"%1\" takes one argument").arg(QLatin1String(kHelpName)));
    if (const CommandDeclaration *command = find(commands, named.first()))
        return printing(commandHelp(*command));
    // An unknown name is an error for the help command, but with --help it gets the whole help
    // instead.
    if (!helpOption)
        return usageError(QStringLiteral("unknown command \"%1\"").arg(named.first()));
    return printing(usageText(commands));
}

} // namespace

std::optional<QString> CommandOptions::value(Option option) const
{
    const auto found = m_given.constFind(option);
    // An option given without a value is stored with an empty text, so it yields an empty string
    // here, not nullopt.
    if (found == m_given.constEnd())
        return std::nullopt;
    return *found;
}

const QList<OptionDeclaration> &optionDeclarations()
{
    // Built once on first use; its order is the order of --help, of --list-options and of the
    // options handed to the parser.
    static const QList<OptionDeclaration> table = {
        {Option::Folder, "folder", "DIR", true,
         "the Wrenfold folder that holds the Setups and the page\n"
         "(default: the program's folder; your data folder when the\n"
         "program is installed or its folder cannot be written)"},
        {Option::Setup, "setup", "NAME", true,
         "the Setup to use (default: the Setup of the last run,\n"
         "else WFDefault, else a new Setup)"},
        {Option::Trust, "trust", "FINGERPRINT", true,
         "accept, for this run only, the server certificate or SSH\n"
         "host key with this SHA-256 fingerprint (as printed when it\n"
         "was refused); without it an unknown one is refused"},
        {Option::Force, "force", nullptr, false,
         "send, publish, restore: send the page even when it was\n"
         "changed on the server after it was fetched; send, publish,\n"
         "restore, save: replace the items file even when another\n"
         "program changed it after it was read"},
        {Option::Verify, "verify", nullptr, false,
         "send, publish, restore, release: then fetch the page from\n"
         "its URL and check that it carries the new list (exit\n"
         "status 1 when it does not)"},
        {Option::All, "all", nullptr, false,
         "publish, check: run the command for every Setup in the\n"
         "folder in turn, print one summary line per Setup, and exit\n"
         "with status 1 when any of them failed"},
        {Option::Title, "title", "T", false,
         "release: the items' Title instead of the file name\n"
         "without its extension"},
        {Option::Version, "version", "V", false,
         "release: the items' Version instead of the one the file\n"
         "name holds"},
        {Option::Notes, "notes", "N", false, "release: the items' Notes"},
        {Option::Section, "section", "S", false, "release: the items' Section instead of the current item's"},
        {Option::DryRun, "dry-run", nullptr, false,
         "release: print the items, the uploads and how the local page\n"
         "would change, and change nothing anywhere"},
        {Option::Files, "files", nullptr, false,
         "check: look in the upload folder for the file of each item\n"
         "(not a link to another site) and compare its size and\n"
         "checksum with the item's, instead of checking the page;\n"
         "exit status 1 when one is missing or differs"},
        {Option::Links, "links", nullptr, false,
         "check: ask the site of each item that links to another site\n"
         "for its file with a HEAD request (at most 50 links, a few\n"
         "seconds each); exit status 1 when one is not there"},
        {Option::UploadMissing, "upload-missing", nullptr, false,
         "publish: upload the files of the local folder that the page\n"
         "links to and that are missing on the server, then publish\n"
         "(without it, publish refuses; --force publishes anyway)"},
    };
    return table;
}

CommandLine readCommandLine(const QStringList &arguments, const QList<CommandDeclaration> &commands)
{
    // Program options are looked for before the parser runs, because it would read --version as
    // release's option wherever it stands.
    const QString asked = programOption(arguments);
    if (!asked.isEmpty())
        return printing(programListing(asked, commands));

    QCommandLineParser parser;
    QList<std::pair<Option, QCommandLineOption>> options;
    for (const OptionDeclaration &declaration : optionDeclarations()) {
        const QString name = QLatin1String(declaration.name);
        // Options with a value name take a value; the parser gets no descriptions, since the help
        // texts are built here.
        options.append(
            {declaration.option, declaration.valueName
                                     ? QCommandLineOption(name, QString(), QLatin1String(declaration.valueName))
                                     : QCommandLineOption(name)});
        parser.addOption(options.last().second);
    }
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QLatin1String(kHelpName)});
    parser.addOption(helpOption);
    // An unknown option or a missing value ends here with the parser's own message. The parser
    // takes options before and after positional arguments, so they may follow the command.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    const QStringList args = parser.positionalArguments();
    // Help is answered before any check below, so it is printed even where the command would
    // refuse the other options given.
    if (parser.isSet(helpOption) || (!args.isEmpty() && args.first() == QLatin1String(kHelpName)))
        return helpFor(args, parser.isSet(helpOption), commands);
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const CommandDeclaration *command = find(commands, args.first());
    // A declaration without run, such as help, is reached only through helpFor and counts as
    // unknown when asked to run.
    if (!command || !command->run)
        return usageError(QStringLiteral("unknown command \"%1\"").arg(args.first()));

    CommandLine line;
    line.command = command;
    line.options.arguments = args.mid(1);
    const QStringList &commandArgs = line.options.arguments;
    const ArgumentsDeclaration &declared = command->arguments;
    // Counts outside the declared min and max are refused; past max, the wording depends only on
    // whether max is zero.
    if (commandArgs.size() < declared.min)
        return usageError(QStringLiteral("the command \"%1\" needs at least one %2")
                              .arg(QLatin1String(command->name), QLatin1String(declared.noun)));
    if (commandArgs.size() > declared.max)
        return usageError(
            declared.max == 0
                ? QStringLiteral("the command \"%1\" takes no arguments").arg(QLatin1String(command->name))
                : QStringLiteral("the command \"%1\" takes one argument").arg(QLatin1String(command->name)));

    // Only options actually given are checked, in table order; the first the command does not take
    // ends the parse, naming the commands that do.
    for (const auto &[option, parsed] : std::as_const(options)) {
        if (!parser.isSet(parsed))
            continue;
        if (!takes(*command, option, !commandArgs.isEmpty()))
            return usageError(notTaken(commands, *command, option));
        line.options.set(option, declarationOf(option).valueName ? parser.value(parsed) : QString());
    }
    // Checked once all given options are stored; the first pair of kConflicts that is present is
    // reported.
    for (const OptionConflict &conflict : kConflicts) {
        if (line.options.has(conflict.option) && line.options.has(conflict.other))
            return usageError(
                QStringLiteral("%1 %2: it does not go with %3")
                    .arg(dashed(conflict.option), QLatin1String(conflict.reason), dashed(conflict.other)));
    }
    if (declared.problem) {
        for (const QString &argument : commandArgs) {
            // The first argument whose own check returns a text ends the parse with that text as
            // the usage error.
            const QString problem = declared.problem(argument);
            if (!problem.isEmpty())
                return usageError(problem);
        }
    }
    // Decided after the options are stored, since UnlessDryRun looks at --dry-run.
    line.writes = writes(*command, line.options);
    line.action = CommandLine::Action::Run;
    return line;
}

QString usageText(const QList<CommandDeclaration> &commands)
{
    // Head, the table's options, the program's own options, each command's help entries, then the
    // lock paragraph and the tail.
    QString text = QLatin1String(kUsageHead) + QStringLiteral("\nOptions:\n");
    for (const OptionDeclaration &option : optionDeclarations())
        appendOption(text, option);
    for (const HelpEntry &entry : kProgramOptions)
        appendEntry(text, QLatin1String(entry.label), entry.text, kOptionColumn);
    text += QStringLiteral("\nCommands:\n");
    QStringList writers;
    for (const CommandDeclaration &command : commands) {
        appendCommand(text, command);
        // A command that writes only with an argument is named with its value name in the lock
        // paragraph.
        if (command.writes == Writes::WithArgument)
            writers << QLatin1String(command.name) + QLatin1Char(' ') + QLatin1String(command.arguments.valueName);
        else if (command.writes != Writes::No)
            writers << QLatin1String(command.name);
    }
    text += QStringLiteral("\n\n");
    text += wrapped(QStringLiteral("A command that writes the Setup's files or the page (%1) holds the Setup's lock "
                                   "file (NAME.lock in the folder) while it runs, and fails when another Wrenfold "
                                   "works on that Setup.")
                        .arg(writers.join(QStringLiteral(", "))));
    return text + QLatin1Char('\n') + QLatin1String(kUsageTail);
}

QString commandHelp(const CommandDeclaration &command)
{
    const ArgumentsDeclaration &arguments = command.arguments;
    QString synopsis = QLatin1String(command.name);
    if (arguments.valueName) {
        // "..." marks a command that takes more than one argument and brackets mark arguments that
        // may be left out: FILE with min 1, max 3 gives "FILE...", with min 0, max 1 "[FILE]".
        const QString value = QLatin1String(arguments.valueName) + QLatin1String(arguments.max > 1 ? "..." : "");
        synopsis += QLatin1Char(' ') + (arguments.min > 0 ? value : QLatin1Char('[') + value + QLatin1Char(']'));
    }
    // "help" takes no options.
    QString text = QStringLiteral("Usage: %1 %2%3\n\n")
                       .arg(QLatin1String(kProgram), command.run ? QStringLiteral("[OPTIONS] ") : QString(), synopsis);
    appendCommand(text, command);
    // A command without run stops after its entries, with no option list.
    if (!command.run)
        return text;
    text += QStringLiteral("\nOptions:\n");
    for (const OptionDeclaration &option : optionDeclarations()) {
        // true: options a command takes only with an argument are listed too.
        if (takes(command, option.option, true))
            appendOption(text, option);
    }
    if (command.writes != Writes::No)
        text +=
            QStringLiteral("\n") + wrapped(QStringLiteral("It holds the Setup's lock file (NAME.lock in the folder) "
                                                          "while it writes, and fails when another Wrenfold works "
                                                          "on that Setup."));
    return text;
}

} // namespace wf
