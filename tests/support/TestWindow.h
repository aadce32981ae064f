#pragma once

#include "app/Session.h"
#include "app/ui/TfmMain.h"
#include "model/DataTable.h"

#include "EventWait.h"
#include "ScriptedPrompts.h"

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

    template<typename T>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
};
