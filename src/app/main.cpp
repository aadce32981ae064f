// Wrenfold, the window.

#include "app/ProgramFolder.h"
#include "app/QtPrompts.h"
#include "app/Session.h"
#include "app/TfmMain.h"
#include "app/TfmNewSetup.h"
#include "net/CurlGlobal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Wrenfold"));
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
