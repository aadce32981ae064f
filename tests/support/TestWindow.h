#pragma once

#include "app/Session.h"
#include "app/ui/TfmMain.h"
#include "model/DataTable.h"
#include "ui/LazyPage.h"

#include "EventWait.h"
#include "ScriptedPrompts.h"

#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// A shown main window on a temporary ProgramFolder, with scripted prompts.
struct TestWindow
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    wf::Session session;
    wf::TfmMain window{session};

    // On `folder` when given, else on a temporary one.
    explicit TestWindow(const QString &folder = QString()) : session(folder.isEmpty() ? dir.path() : folder, prompts)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Points the Setup's log-on at an FTP server.
    void pointAt(const QString &host, const QString &user, const QString &password)
    {
        wf::DataTable &settings = session.tSettings();
        settings.edit();
        settings.setText(u"FTPHost", host);
        settings.setText(u"FTPUser", user);
        settings.setText(u"FTPPassword", password);
        settings.post();
    }

    // A control of the window. The tabs not in front make their controls
    // when first opened: they are made first, as if each had been opened.
    template<typename T>
    T *find(const QString &name) const
    {
        buildAllTabs();
        return window.findChild<T *>(name);
    }

    void buildAllTabs() const
    {
        for (wf::LazyPage *page : window.findChildren<wf::LazyPage *>())
            page->content();
    }

    // Brings the tab (of the main window or of its notebook) that holds
    // `control` to the front.
    void open(QWidget *control)
    {
        for (QTabWidget *tabs : {window.mainTabs(), window.notebookTabs()}) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(control))
                    tabs->setCurrentIndex(i);
            }
        }
    }
};
