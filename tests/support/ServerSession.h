#pragma once

#include "app/Session.h"
#include "model/DataTable.h"

#include "ScriptServer.h"
#include "ScriptedPrompts.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

// A started Session on the ProgramFolder `folder` whose Setup logs on to
// `host` as the test servers' user with `password`, and keeps the files to
// upload in the folder "Files" there. It sends as --force does: the checks
// before a send (a page changed on the server since it was fetched, never
// fetched here, or without its list markers) are for the tests of those
// checks, which set it back.
inline std::unique_ptr<wf::Session> serverSession(const QString &folder, ScriptedPrompts &prompts, const QString &host,
                                                  const QString &password = ScriptServer::kPassword)
{
    auto session = std::make_unique<wf::Session>(folder, prompts);
    session->startUp();
    wf::DataTable &settings = session->tSettings();
    settings.edit();
    settings.setText(u"FTPHost", host);
    settings.setText(u"FTPUser", ScriptServer::kUser);
    settings.setText(u"FTPPassword", password);
    settings.setText(u"LocalFileDirectory", QDir(folder).filePath(QStringLiteral("Files")));
    settings.post();
    session->setSendEvenIfChanged(true);
    return session;
}

// A session from serverSession() on a fresh temporary ProgramFolder, with
// scripted prompts. Its clock stands still at `now` until a test moves it.
struct SessionOnServer
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    QDateTime now{QDate(2025, 3, 7), QTime(14, 5, 9)};
    std::unique_ptr<wf::Session> owned;
    wf::Session &session;

    explicit SessionOnServer(const QString &host, const QString &password = ScriptServer::kPassword)
        : owned(serverSession(folder.path(), prompts, host, password)), session(*owned)
    {
        session.setClock([this] { return now; });
    }

    QString local(const QString &name) const { return folder.filePath(name); }

    // Sets one field of the Setup's settings.
    void set(const char16_t *field, const QVariant &value)
    {
        wf::DataTable &settings = session.tSettings();
        settings.edit();
        settings.setValue(settings.field(QStringView(field)), value);
        settings.post();
    }
};
