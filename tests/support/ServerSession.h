#pragma once

#include "app/Session.h"
#include "model/DataTable.h"

#include "ScriptServer.h"
#include "ScriptedPrompts.h"

#include <QDir>

#include <memory>

// A started Session on the ProgramFolder `folder` whose Setup logs on to
// `host` as the test servers' user with `password`, and keeps the files to
// upload in the folder "Files" there.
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
    return session;
}
