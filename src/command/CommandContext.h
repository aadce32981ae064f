#pragma once

#include <QDateTime>
#include <QString>

class QStringListModel;

namespace wf {

class DataTable;
class FileHasher;
class FtpClient;
class SessionLog;
class UserPrompts;

// What the owner of the command helpers keeps for them: the state of the
// Setup in force that only the owner (the Session) knows and changes. The
// helpers ask through this instead of reaching the owner itself.
class CommandHost
{
public:
    virtual ~CommandHost() = default;

    virtual QString currentSetupName() const = 0;
    // ProgramFolder + setupName + ".wfi".
    virtual QString itemsFilePath(const QString &setupName) const = 0;
    // The clock behind every date and time Wrenfold writes.
    virtual QDateTime now() const = 0;

    // Writes the items file, asking first when another program changed it;
    // false when it was left as it is, `written` whether it was written.
    virtual bool saveItemsFile(bool *written) = 0;
    // The items file as it stands now is the one the item list came from.
    virtual void itemsFileTaken() = 0;
    // The item list was just read from the items file or written to it.
    virtual void noteItemsMatchFile() = 0;
    // A write failed and was only warned of; the command goes on.
    virtual void noteFailedWrite() = 0;
    // Whether the question before a log-on over plain FTP was asked for the
    // Setup in force in this run (see asksBeforePlainLogOn()).
    virtual bool plainFtpAsked() const = 0;
    virtual void notePlainFtpAsked() = 0;

    // Send a page changed on the server, or one without list markers,
    // without asking.
    virtual bool sendEvenIfChanged() const = 0;
    // Check the page at URL after each sending of it.
    virtual bool verifyAfterSending() const = 0;
};

// Everything a command helper (the page transfer, the file upload, the item
// commands) works on, handed in by the one that owns it all. Every reference
// must outlive the helpers that hold a copy of the context; all of them are
// used on the thread that runs the commands.
struct CommandContext
{
    DataTable &tSettings;
    DataTable &tFiles;
    SessionLog &lTrace;
    SessionLog &lFTPTrace;
    UserPrompts &prompts;
    // The folder every file of Wrenfold lives in, with a separator at its end.
    QString programFolder;
    // The page's client and its server listing.
    FtpClient &ftpGet;
    QStringListModel &lFiles;
    // The upload's client and its server listing.
    FtpClient &ftpSend;
    QStringListModel &lbSentFiles;
    // The checksums of local files, with their progress.
    FileHasher &hasher;
    CommandHost &host;
};

} // namespace wf
