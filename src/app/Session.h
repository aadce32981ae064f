#pragma once

#include "app/UserPrompts.h"
#include "page/PageMerge.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QStringListModel;

namespace wf {

class DataTable;
class FileUpload;
class FtpClient;
class PageTransfer;
class SessionLog;
class TransferLog;

// Everything that lives for a whole run of Wrenfold, and every command.
//
// A Session owns the Setup in force (the tables tSettings and tFiles), the two
// status logs lTrace and lFTPTrace, the two FTP clients ftpGet (the page) and
// ftpSend (file upload) with their server listings lFiles and lbSentFiles,
// the ProgramFolder and the CurrentSetupName. The main window, wrenfold-cli and the tests all drive
// Wrenfold through these methods; a front end only binds its controls and
// forwards. Commands that fail throw wf::Error; the front end shows it (see
// runCommand). Whatever a command asks the user goes through `prompts`, which
// must outlive the Session. Lives on one thread, the one that runs commands.
// It must not be destroyed while one of its commands runs: closeDown() stops
// a running transfer, and the Session can go once that command has returned.
class Session : public QObject
{
    Q_OBJECT

public:
    // `programFolder` is where every file of Wrenfold lives; a separator is
    // added at its end when missing.
    Session(const QString &programFolder, UserPrompts &prompts, QObject *parent = nullptr);
    ~Session() override;

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    DataTable &tSettings() { return *m_settings; }
    DataTable &tFiles() { return *m_files; }
    SessionLog &lTrace() { return *m_trace; }
    SessionLog &lFTPTrace() { return *m_ftpTrace; }
    UserPrompts &prompts() { return m_prompts; }
    FtpClient &ftpGet() { return *m_ftpGet; }
    FtpClient &ftpSend() { return *m_ftpSend; }
    QStringListModel &lFiles() { return *m_lFiles; }
    QStringListModel &lbSentFiles() { return *m_lbSentFiles; }

    const QString &programFolder() const { return m_programFolder; }
    const QString &currentSetupName() const { return m_currentSetupName; }
    QString caption() const;
    QString setupFilePath(const QString &setupName) const;
    QString itemsFilePath(const QString &setupName) const;

    // The clock behind every date and time Wrenfold writes; tests fix it.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const;

    // --- start-up and close ---
    // Puts the Setup of the last run in force (else "WFDefault", else a fresh
    // one), makes sure the folder "Files" exists, reads the Setup's items and
    // applies its sort direction. A file that cannot be read is shown and
    // start-up goes on; it does not throw. Returns false when a file could
    // not be read (a Setup is in force all the same).
    bool startUp();
    // The same, but with the Setup `setupName`; throws when there is no setup
    // file of that name in the ProgramFolder or it cannot be read.
    void startUpWith(const QString &setupName);
    // Writes the application settings file, the setup file and the items file
    // of the Setup in force, without asking; each file reports its own failure.
    // May be called while an FTP command runs (the window closes during a
    // transfer): the running transfer is cancelled first, and its command
    // ends soon after with an error.
    void closeDown();

    // --- setup commands (the File menu) ---
    void newSetup();
    // The check behind the new-setup dialog's OK button; true closes the dialog.
    bool acceptNewSetupName(const QString &name);
    void openSetup();
    void saveSetup();
    void saveSetupAs();

    // --- the page ---
    // Merges the generated list into the local page and writes it back.
    MergedPage changeFile();

    // --- the page on the server (ftpGet) ---
    // Log On catches the FTP client's failure itself: it is reported in lTrace
    // ("EXCEPTION: ...") and in a message box, and false is returned.
    bool logOn();
    void getFile();
    void sendFile();
    void logOff();
    void testPage();

    // --- file upload (ftpSend) ---
    bool uploadLogOn(); // catches its failure like logOn()
    // Sends the named files of LocalFileDirectory, in the order given.
    void sendFiles(const QStringList &names);
    void uploadLogOff();
    // Asks for another local folder and puts it into LocalFileDirectory.
    void chooseLocalFolder();

    // --- the status logs ---
    // Writes `log` to "Weblog.txt" in the ProgramFolder.
    void saveLog(const SessionLog &log);

    // --- order of the items ---
    // Orders tFiles as SortDescend says and tells the radio buttons.
    void applySortDirection();
    // The "Ascending" / "Descending" buttons: re-sorts and posts SortDescend.
    void setSortDescending(bool descending);

signals:
    void captionChanged(const QString &caption);
    // Another Setup was put in force, or the one in force was replaced as a
    // whole: every bound control reads its field again.
    void setupChanged();
    void sortDirectionApplied(bool descending);

private:
    bool tryLoadSetup(const QString &setupName);
    bool loadItemsAtStartUp();
    bool finishStartUp();
    void setCurrentSetupName(const QString &name);
    // Refuses a Setup name that would write outside the ProgramFolder.
    bool isSafeSetupName(const QString &name);
    void saveBothFiles();

    QString m_programFolder;
    QString m_currentSetupName;
    UserPrompts &m_prompts;
    DataTable *m_settings;
    DataTable *m_files;
    SessionLog *m_trace;
    SessionLog *m_ftpTrace;
    FtpClient *m_ftpGet;
    FtpClient *m_ftpSend;
    QStringListModel *m_lFiles;
    QStringListModel *m_lbSentFiles;
    std::unique_ptr<PageTransfer> m_pageTransfer;
    std::unique_ptr<FileUpload> m_fileUpload;
    std::function<QDateTime()> m_clock;
};

} // namespace wf
