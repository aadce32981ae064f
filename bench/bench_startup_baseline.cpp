// The baseline of the start-up case: the least a Qt Widgets program does to
// show a main window with four tabs, ending after its first paint.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTabWidget>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(774, 500);
    auto *tabs = new QTabWidget(&window);
    for (const char *name : {"Main", "Items", "Tags", "Upload Files"}) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new QLabel(QString::fromLatin1(name), page));
        tabs->addTab(page, QString::fromLatin1(name));
    }
    window.setCentralWidget(tabs);
    const wfbench::FirstPaint firstPaint(window);
    window.show();
    return app.exec();
}
