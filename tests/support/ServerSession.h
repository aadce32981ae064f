#pragma once

#include "FtpTestServer.h"
#include "ScriptedPrompts.h"

#include "app/Session.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"

#include <QDateTime>
#include <QTemporaryDir>

// A Session on a fresh temporary ProgramFolder, with scripted prompts, whose
// Setup points at an FTP test server. Its clock stands still at `now` until a
// test moves it.
struct ServerSession
{
    QTemporaryDir folder;
    ScriptedPrompts prompts;
    QDateTime now{QDate(2025, 3, 7), QTime(14, 5, 9)};
    wf::Session session{folder.path(), prompts};

    explicit ServerSession(const FtpTestServer &server, const QString &password = FtpTestServer::kPassword)
    {
        session.setClock([this] { return now; });
        session.startUp();
        wf::DataTable &settings = session.tSettings();
        settings.edit();
        settings.setText(u"FTPHost", server.host());
        settings.setText(u"FTPUser", FtpTestServer::kUser);
        settings.setText(u"FTPPassword", password);
        settings.setText(u"LocalFileDirectory", folder.filePath("Files"));
        settings.post();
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

// The status lines of a log without the protocol trail.
inline QStringList statusLines(const wf::SessionLog &log)
{
    QStringList lines;
    for (const QString &line : log.lines()) {
        if (!line.startsWith("CLIENT: ") && !line.startsWith("SERVER: ") && !line.startsWith("INFO: "))
            lines << line;
    }
    return lines;
}
