// Wrenfold, the window.

#include "app/CoreDumps.h"
#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "app/ui/QtPrompts.h"
#include "app/ui/TfmMain.h"
#include "app/ui/TfmNewSetup.h"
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
    // The items are read while the window is built; start-up takes them over.
    session.prefetchStartUpItems();
    wf::TfmMain window(session);
    wf::TfmNewSetup newSetup(&window);
    prompts.setParentWindow(&window);
    prompts.setNewSetupDialog(&newSetup);

    window.show();
    return app.exec();
}
