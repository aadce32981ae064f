// Wrenfold, the window.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/ProgramVersion.h"
#include "app/Session.h"
#include "app/ui/QtPrompts.h"
#include "app/ui/TfmMain.h"
#include "net/CurlGlobal.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

const char kUsageText[] = "Usage: wrenfold [QT-OPTION...]\n"
                          "       wrenfold --version | --help\n"
                          "\n"
                          "Keeps the list of downloads on a web page up to date over FTP: the window.\n"
                          "wrenfold-cli offers the same commands without one.\n"
                          "\n"
                          "Options:\n"
                          "  --version      show the version of Wrenfold\n"
                          "  -h, --help     show this help\n"
                          "\n"
                          "Qt's standard options are accepted too, such as -platform NAME and -style STYLE.\n"
                          "See man wrenfold, and the user guide (Help > Wrenfold Help, F1).\n";

// --version and --help, answered before Qt starts: they need no display.
// Returns true when one of them was asked for (and answered).
bool answeredInformationOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("wrenfold %s\n", qPrintable(wf::programVersion()));
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsageText, stdout);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    wf::turnOffCoreDumps();
    if (answeredInformationOption(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    // The desktop entry's name: the desktop matches the window to the menu
    // entry and its icon by it (the Wayland app id; on X11 the window class
    // "Wrenfold" from the application name does the same). No display name
    // is set, so that the captions stay exactly "Wrenfold - " + the Setup.
    QApplication::setDesktopFileName(QStringLiteral(WF_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(WF_APP_ID)));
    const wf::CurlGlobal curl;

    wf::QtPrompts prompts;
    wf::Session session(wf::defaultProgramFolder(), prompts);
    wf::TfmMain window(session);
    prompts.setParentWindow(&window);
    // The items are read on a worker thread once the window's first frame
    // is painted (TfmMain starts it), and arrive after it: read beside the
    // building and painting of the window, they slowed both down (the two
    // threads contend for memory and the kernel's page tables).
    session.prefetchStartUpItems(true);

    window.show();
    return app.exec();
}
