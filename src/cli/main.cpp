// wrenfold-cli: Wrenfold without a window, for scripts, scheduled jobs and CI.
// It drives the same Session as the window; status lines go to standard
// output, messages to standard error.

#include "app/CommandErrors.h"
#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "cli/ConsolePrompts.h"
#include "cli/LogPrinter.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "page/LinkList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>

namespace {

enum ExitCode { kSuccess = 0, kFailed = 1, kUsage = 2 };

const char kUsageText[] =
    "Usage: wrenfold-cli [--folder DIR] [--setup NAME] COMMAND\n"
    "\n"
    "Keeps the list of downloads on a web page up to date, without a window.\n"
    "\n"
    "Options:\n"
    "  --folder DIR   the Wrenfold folder that holds the Setups and the page\n"
    "                 (default: the program's folder, or your data folder when\n"
    "                 that cannot be written)\n"
    "  --setup NAME   the Setup to use (default: the Setup of the last run,\n"
    "                 else WFDefault, else a new Setup)\n"
    "  -h, --help     show this help\n"
    "\n"
    "Commands:\n"
    "  generate   print the generated list of the Setup, as it would stand in the page\n"
    "  change     merge the list into the local copy of the page (Change File)\n"
    "  save       write the Setup's setup file and items file\n"
    "  show       print the Setup's settings as FIELD=VALUE (the password masked)\n"
    "  help       show this help\n"
    "\n"
    "Exit status: 0 on success, 1 when a command failed, 2 for a usage error.\n";

void writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

void generate(wf::Session &session)
{
    const QStringList lines =
        wf::buildLinkList(wf::LinkListSettings::fromTable(session.tSettings()), session.tFiles());
    QString out;
    for (const QString &line : lines) {
        out += line;
        out += QLatin1Char('\n');
        if (out.size() > 1 << 20) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
}

void show(wf::Session &session)
{
    const wf::DataTable &settings = session.tSettings();
    QString out;
    for (const wf::FieldDef &field : wf::settingsFields()) {
        const bool secret = field.name == QLatin1String("FTPPassword");
        out += field.name + QLatin1Char('=') + (secret ? QStringLiteral("********") : settings.text(field.name)) +
               QLatin1Char('\n');
    }
    writeOut(out);
}

struct Command
{
    const char *name;
    std::function<void(wf::Session &)> run;
};

const QList<Command> &commands()
{
    static const QList<Command> table = {
        {"generate", generate},
        {"change", [](wf::Session &s) { s.changeFile(); }},
        {"save", [](wf::Session &s) { s.saveSetup(); }},
        {"show", show},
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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));

    QCommandLineParser parser;
    const QCommandLineOption folderOption(QStringLiteral("folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption setupOption(QStringLiteral("setup"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({folderOption, setupOption, helpOption});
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
    if (args.size() > 1)
        return usageError(QStringLiteral("the command \"%1\" takes no arguments").arg(args.first()));

    wf::ConsolePrompts prompts;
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
    wf::LogPrinter trace(session.lTrace(), stdout);
    wf::LogPrinter ftpTrace(session.lFTPTrace(), stdout);

    bool opened = false;
    if (parser.isSet(setupOption))
        opened = wf::runCommand(prompts, [&] { session.startUpWith(parser.value(setupOption)); });
    else
        opened = session.startUp();
    if (!opened)
        return kFailed;

    const bool ok = wf::runCommand(prompts, [&] { command->run(session); });
    std::fflush(stdout);
    return ok ? kSuccess : kFailed;
}
