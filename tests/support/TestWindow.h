#pragma once

#include "app/Session.h"
#include "app/TfmMain.h"

#include "ScriptedPrompts.h"

#include <QTemporaryDir>
#include <QTest>

// A shown main window on a temporary ProgramFolder, with scripted prompts.
struct TestWindow
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    wf::Session session{dir.path(), prompts};
    wf::TfmMain window{session};

    TestWindow()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    template <typename T>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
};
