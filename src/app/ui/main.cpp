// Wrenfold, the window.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "app/ui/QtPrompts.h"
#include "app/ui/TfmMain.h"
#include "net/CurlGlobal.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    wf::turnOffCoreDumps();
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
