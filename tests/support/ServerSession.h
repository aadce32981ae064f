#pragma once

#include "app/Session.h"
#include "model/DataTable.h"
#include "page/PageRecord.h"

#include "ScriptServer.h"
#include "ScriptedPrompts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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

// The name Get File gives the backup number `number` of Files.html that the
// Setup `setupName` fetched at `fetched` (once synced).
inline QString backupName(int number, const QDateTime &fetched, const QString &setupName = QStringLiteral("WFDefault"))
{
    return QStringLiteral("Backups/Files.html.%1.%2.%3Z")
        .arg(setupName)
        .arg(number, 6, 10, QLatin1Char('0'))
        .arg(fetched.toUTC().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
}

// Writes the local page `pageName` of `session` as a command of its Setup
// would (Change File, say), so that a send takes it for the Setup's own.
inline bool writeOwnPage(wf::Session &session, const QByteArray &bytes,
                         const QString &pageName = QStringLiteral("Files.html"))
{
    QFile file(session.programFolder() + pageName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    wf::PageRecord(session.programFolder(), session.currentSetupName(), pageName).wrote();
    return true;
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
    // See writeOwnPage().
    bool writePage(const QByteArray &bytes) { return writeOwnPage(session, bytes); }
    // See backupName().
    QString backup(int number) const { return local(backupName(number, now)); }

    // Sets one field of the Setup's settings.
    void set(const char16_t *field, const QVariant &value)
    {
        wf::DataTable &settings = session.tSettings();
        settings.edit();
        settings.setValue(settings.field(QStringView(field)), value);
        settings.post();
    }
};
