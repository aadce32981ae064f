// The start-up case: what the window's main() does, with the program folder
// given on the command line, ending after the main window's first paint.
//
//     bench_startup --folder DIR [--items N]
//
// With --items, the exit status is 1 (and a line on standard error says why)
// unless the Session's item table holds N rows once they have arrived after
// the first paint: the figures only count when the Setup's items were really
// read.
//
// The run ends right after the first paint, without closing the window, so the
// close steps (which write the application settings, the setup file and the
// items file back) do not run: the case measures start-up only, and the
// folder stays as it was made. A message box would wait for a user who is
// not there, so any message ends the run with status 2 instead.

#include "FirstPaint.h"

#include "app/Session.h"
#include "app/ui/QtPrompts.h"
#include "app/ui/TfmMain.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

class NoBoxPrompts : public wf::QtPrompts
{
public:
    using wf::QtPrompts::message;
    wf::Answer message(wf::MessageIcon, const QString &text, wf::MessageButtons, wf::Answer) override
    {
        std::fprintf(stderr, "bench_startup: a message box would show: %s\n", qPrintable(text));
        std::_Exit(2);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QApplication::setDesktopFileName(QStringLiteral(WF_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(WF_APP_ID)));

    QCommandLineParser parser;
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The program folder."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption itemsOption(
        QStringLiteral("items"), QStringLiteral("The number of rows the item grid must hold."), QStringLiteral("N"));
    parser.addOption(folderOption);
    parser.addOption(itemsOption);
    parser.process(app);
    const QString folder = parser.value(folderOption);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "bench_startup: --folder must name a folder\n");
        return 2;
    }
    bool numeric = true;
    const int expected = parser.isSet(itemsOption) ? parser.value(itemsOption).toInt(&numeric) : -1;
    if (!numeric) {
        std::fprintf(stderr, "bench_startup: --items takes a number\n");
        return 2;
    }

    const wf::CurlGlobal curl;

    NoBoxPrompts prompts;
    wf::Session session(QFileInfo(folder).absoluteFilePath(), prompts);
    wf::TfmMain window(session);
    prompts.setParentWindow(&window);
    // As main() does: the items are read on a worker thread once the
    // window's first frame is painted, and arrive after it.
    session.prefetchStartUpItems(true);

    const wfbench::FirstPaint firstPaint(window, [&] {
        if (expected < 0)
            return 0;
        // The window shows before the items have arrived from their worker
        // thread; they come by themselves, through the event loop. The
        // Items tab makes its grid when it is first opened: the Session's
        // item table is where the items read stand.
        while (session.itemsArriving())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int rows = session.tFiles().rowCount();
        if (rows == expected)
            return 0;
        std::fprintf(stderr, "bench_startup: the item table holds %d rows, not %d\n", rows, expected);
        return 1;
    });
    window.show();
    return app.exec();
}
