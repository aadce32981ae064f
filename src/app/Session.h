#pragma once

#include "app/Release.h"
#include "app/SettingChanges.h"
#include "app/SetupDocument.h"
#include "base/UserPrompts.h"
#include "command/CommandContext.h"
#include "items/ItemCommands.h"
#include "page/LineDiff.h"
#include "page/LinkList.h"
#include "page/PageBackups.h"
#include "upload/ServerFiles.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QStringListModel;

namespace wf {

class DataTable;
class FileHasher;
class FileUpload;
class FtpClient;
class PageLock;
class PageTransfer;
class SessionLog;
class TransferLog;
class TrustOnFirstUse;

// Everything that lives for a whole run of Wrenfold, and every command.
//
// A Session is the command gate: every command is one of its methods, which
// refuses to start while another runs (see isBusy()) and then forwards to
// the command's steps in their subsystem. It owns the Setup in force (a
// SetupDocument: the tables tSettings and tFiles, the Setup's lock and
// files, New / Open / Save / Save As, start-up and close), the two status
// logs lTrace and lFTPTrace, the two FTP clients ftpGet (the page) and
// ftpSend (file upload) with their server listings lFiles and lbSentFiles,
// and the trust in servers that both clients share (the trust file, asked
// through `prompts`). The main window, wrenfold-cli and the tests all drive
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

    DataTable &tSettings() { return m_setup->tSettings(); }
    DataTable &tFiles() { return m_setup->tFiles(); }
    SessionLog &lTrace() { return *m_trace; }
    SessionLog &lFTPTrace() { return *m_ftpTrace; }
    UserPrompts &prompts() { return m_prompts; }
    FtpClient &ftpGet() { return *m_ftpGet; }
    FtpClient &ftpSend() { return *m_ftpSend; }
    QStringListModel &lFiles() { return *m_lFiles; }
    QStringListModel &lbSentFiles() { return *m_lbSentFiles; }
    // The checksums of files, with their progress (see FileHasher).
    FileHasher &hasher() { return *m_hasher; }

    const QString &programFolder() const { return m_setup->programFolder(); }
    QString currentSetupName() const { return m_setup->currentSetupName(); }
    QString caption() const { return m_setup->caption(); }
    QString setupFilePath(const QString &setupName) const { return m_setup->setupFilePath(setupName); }
    QString itemsFilePath(const QString &setupName) const { return m_setup->itemsFilePath(setupName); }
    // The fingerprints of the servers trusted always: ProgramFolder + "Wrenfold.trust".
    QString trustFilePath() const;

    // The clock behind every date and time Wrenfold writes; tests fix it.
    void setClock(std::function<QDateTime()> clock) { m_setup->setClock(std::move(clock)); }

    // --- the Setup in force (see SetupDocument) ---
    // The lock of the Setup in force; a Session that only reads takes none.
    void setLocking(bool on) { m_setup->setLocking(on); }
    bool hasSetup() const { return m_setup->hasSetup(); }

    // --- start-up and close (see SetupDocument) ---
    bool startUp() { return m_setup->startUp(); }
    void prefetchStartUpItems(bool held = false) { m_setup->prefetchStartUpItems(held); }
    void releaseStartUpItems() { m_setup->releaseStartUpItems(); }
    // While the items of the Setup are still arriving, the Session is busy
    // and refuses every command.
    bool itemsArriving() const { return m_setup->itemsArriving(); }
    void startUpWith(const QString &setupName) { m_setup->startUpWith(setupName); }
    // Writes the files of the Setup in force (see SetupDocument::closeDown()).
    // May be called while an FTP command runs (the window closes during a
    // transfer): the running transfer is cancelled first, and its command
    // ends soon after with an error.
    // Returns false when a file could not be written (each has been warned
    // of): what it was to hold is then only in memory.
    bool closeDown();
    // Cancel pressed while a transfer runs: adds kCancelledLine to the log
    // of each client whose transfer stops, then cancel().
    void cancelByUser();
    static inline const QString kCancelledLine = QStringLiteral("Cancelled by the user: the transfer under way stops");
    // Whether a transfer or a checksum of a command is under way.
    bool transferRunning() const;
    // Stops what the running command waits for: its transfer or checksum
    // (it then fails at that step), or the lock of the page held by another
    // Wrenfold. May be called from a slot that runs while a command waits.
    void cancel();

    // How many writes of this session failed and were only warned of (a
    // Setup's file, the items file, a backup or the record of a fetched
    // page), the command going on: a front end that reports a command's
    // outcome fails it when the count grew.
    int failedWrites() const { return m_setup->failedWrites(); }

    // Whether a command runs, or the items of the Setup are still arriving:
    // one that waits on the network leaves the window open to clicks. While
    // one runs, every other command throws wf::Error "Another command is
    // still running: ..." at once, changing nothing; closeDown() stays
    // possible (it cancels the transfer).
    bool isBusy() const { return m_busy; }
    // Whether the page's FTP client (ftpGet) is logged on, as of the end of
    // the last command; loggedOnChanged() tells a change.
    bool isLoggedOn() const { return m_loggedOn; }

    bool hasUnsavedChanges() const { return m_setup->hasUnsavedChanges(); }

    // --- setup commands (the File menu; see SetupDocument) ---
    void newSetup();
    bool acceptNewSetupName(const QString &name) { return m_setup->acceptNewSetupName(name); }
    void openSetup();
    bool saveSetup();
    void saveSetupAs();
    // wrenfold-cli new NAME: the Setup `name` with the defaults of a new
    // Setup, put in force and its two files written (see
    // SetupDocument::createSetup()). False when a file could not be written.
    bool createSetup(const QString &name);
    // wrenfold-cli set: makes `changes` to the settings of the Setup in force
    // and writes its files, as the Settings tab and Save do. When any value
    // is refused (see settingChangeProblems()), throws wf::Error with one
    // line per refused value and changes nothing. False when a file could
    // not be written.
    bool changeSettings(const QList<SettingChange> &changes);

    // --- the page ---
    // Merges the generated list into the local page and writes it back; adds
    // the status line "INFO: Change File: n lines added, m removed". Returns how the page's
    // lines changed; nothing when the user chose not to change a page that
    // another Setup with the same Filename (or another program) wrote last.
    std::optional<LineDiff> changeFile();
    // Hands the lines of the list that the Setup generates to `sink`, one at
    // a time and in order, as they would stand in the page. Writes nothing
    // and adds no status line.
    void generate(const LinkListSink &sink);
    // The settings of the Setup in force, one "FIELD=VALUE" line each in the
    // order of the fields, the password masked as "********".
    QStringList settingsLines();
    // The text of the local page, as the File View shows it.
    QString pageText() const;
    // The difference Change File would make to the local page (its unified
    // form as diff -u writes it is empty when it would change nothing).
    // Writes nothing and adds no status line. It holds the page in memory
    // until it is let go.
    PageDifference diffPage();

    // --- the page on the server (ftpGet) ---
    // Log On catches the FTP client's failure itself: it is reported in lTrace
    // ("EXCEPTION: ...") and in a message box, and false is returned.
    bool logOn();
    // Also keeps a backup of the fetched page (see pageBackups()).
    void getFile();
    // Sends the page without ever leaving it half written on the server.
    // Returns false when it stopped at the question whether to overwrite a
    // page changed on the server (answered No), or when the check after
    // sending found the page at URL without the new list; both are reported.
    bool sendFile();
    void logOff();
    // Publish: Log On, Get File, Change File, Send File and Log Off in one
    // go, each with its usual status lines. It stops at the first step that
    // fails (a failed Log On has been reported and returns false; any other
    // failure throws), and then logs off all the same. With
    // `onlyWhenChanged`, a page that already carries the list is not sent
    // again. Returns whether the page is now live with the list: sent (and
    // verified when asked), or already carrying it. `changes` (when given)
    // gets what Change File changed; `sent` whether the page was sent.
    bool publish(bool onlyWhenChanged = false, LineDiff *changes = nullptr, bool *sent = nullptr);
    // "6. Test": opens URL in the web browser (nothing when it is blank);
    // throws wf::Error when no program takes the address.
    void testPage();
    // Whether the page on the server already carries the list the Setup
    // generates; `difference` gets the difference when it does not.
    // Neither the local page nor the server's page is changed.
    bool checkPage(PageDifference &difference);

    // --- backups of the page ---
    // The copies of the page Filename that Get File kept, newest first.
    QList<PageBackup> pageBackups();
    // "Restore Previous Page...": asks which backup, asks for confirmation,
    // then puts it in place of the local page and sends it as Send File
    // does. Returns false when nothing was sent.
    bool restorePage();
    // The same without questions, for backup `number` (1 is the newest).
    bool restoreBackup(int number);
    // The same for the backup `which` names: "N", "#S" or its file name
    // (see PageTransfer::findBackup()).
    bool restoreBackup(const QString &which);
    // The backup `which` names; throws wf::Error when there is none.
    PageBackup findBackup(const QString &which);

    // --- how the page is sent ---
    // After each sending of the page, fetch it from URL and check that it
    // carries the new list. Stored in the application settings file.
    bool verifyAfterSending() const { return m_setup->verifyAfterSending(); }
    void setVerifyAfterSending(bool on) { m_setup->setVerifyAfterSending(on); }
    // The status panels' widths as the user left them (0: never moved).
    // Stored in the application settings file.
    LogPanelWidths logPanelWidths() const { return m_setup->logPanelWidths(); }
    void setLogPanelWidths(const LogPanelWidths &widths) { m_setup->setLogPanelWidths(widths); }
    // Send a page that was changed on the server since Get File without
    // asking (wrenfold-cli --force). Off unless set.
    void setSendEvenIfChanged(bool on) { m_setup->setSendEvenIfChanged(on); }
    // Replace an items file changed by another program without asking
    // (wrenfold-cli --force). Off unless set.
    void setReplaceChangedItems(bool on) { m_setup->setReplaceChangedItems(on); }

    // --- file upload (ftpSend) ---
    bool uploadLogOn(); // catches its failure like logOn()
    // Sends the named files of LocalFileDirectory, in the order given.
    void sendFiles(const QStringList &names);
    void uploadLogOff();
    // Asks for another local folder and puts it into LocalFileDirectory.
    void chooseLocalFolder();

    // --- the items' files on the server (ftpSend) ---
    // Check Files on Server: logs on into the upload folder, looks at each
    // item's file there, reports in lTrace and logs off (see
    // ServerFiles::check()). Nothing when the log-on failed (reported
    // already). The result stays, for the item grid's marks, until the next
    // check or another Setup (serverFileChecks(), serverFilesChecked()).
    std::optional<QList<ServerFileCheck>> checkFilesOnServer();
    // The links to other sites among the items, asked for over HTTP(S)
    // (see checkLinks()), reported in lTrace.
    LinkChecks checkLinksOnTheirSites();
    // The result of the last Check Files on Server of this Setup; empty
    // when none ran.
    const QList<ServerFileCheck> &serverFileChecks() const { return m_serverFileChecks; }

    // What Publish does when a file that the page links to, and that the
    // local folder holds, is missing in the upload folder (it checks before
    // it logs on for the page): asks whether to upload them first (the
    // window), refuses (the command line; `refusalHint` is added to the
    // error), uploads them, or publishes all the same.
    enum class MissingFiles { Ask, Refuse, Upload, PublishAnyway };
    void setMissingFiles(MissingFiles policy, const QString &refusalHint = QString());

    // --- the status logs ---
    // Writes `log` to "Weblog.txt" in the ProgramFolder and returns that
    // file's full path.
    QString saveLog(const SessionLog &log);
    // Print: hands the lines of `log` and the time now to the print step of
    // `prompts`; false when nothing was printed. Only reads, so it may run
    // while another command waits on the network.
    bool printLog(const SessionLog &log);

    // --- help ---
    // Help: opens the user guide beside this program or in its installation
    // (see openUserGuide), or says where it was looked for. Possible while
    // another command runs, like Print.
    void openHelp();

    // --- the items (the Items tab) ---
    // New and Edit open the item wizard `showItemWizard`, which the front end
    // hands in (see ItemCommands); Delete asks first.
    void newItem(const ItemCommands::ShowItemWizard &showItemWizard);
    void editItem(const ItemCommands::ShowItemWizard &showItemWizard);
    void deleteItem();
    // "Add from Files...": asks for files in LocalFileDirectory and adds an
    // item for each (see ItemCommands::addFiles()). Returns how many.
    int addItemsFromFiles();
    // The same for the files of `paths` (dropped on the grid, or chosen on
    // the Upload Files tab).
    int addItems(const QStringList &paths);

    // --- a release (wrenfold-cli release) ---
    // See Release: items from files, the files uploaded, the page published
    // with them, the Setup saved; or, for a dry run, only what would be.
    bool release(const ReleaseRequest &request, ReleaseReport &report);

    // --- order of the items ---
    // The "Ascending" / "Descending" buttons: re-sorts and posts SortDescend.
    void setSortDescending(bool descending);

signals:
    // The SetupDocument's signals, passed on.
    void captionChanged(const QString &caption);
    // Another Setup was put in force, or the one in force was replaced as a
    // whole: every bound control reads its field again.
    void setupChanged();
    void sortDirectionApplied(bool descending);
    void verifyAfterSendingChanged(bool on);
    // A command started (true) or ended (false); the Setup's items started
    // or ended arriving.
    void busyChanged(bool busy);
    // The page's FTP client was logged on or off: by Log On, Log Off,
    // Publish, or a connection the server dropped. Told when the command
    // that did it ends, before busyChanged(false).
    void loggedOnChanged(bool loggedOn);
    // A command of several steps (Publish) began its next step: "Publish: 3
    // of 5, Change File".
    void stepStarted(const QString &step);
    // The running command waits for another Wrenfold to free the page; its
    // last status line says so.
    void waiting();
    // Check Files on Server ended with a result (see serverFileChecks()),
    // or the one kept was dropped with its Setup.
    void serverFilesChecked();

private:
    class CommandScope;
    CommandContext commandContext();
    void setBusy(bool busy);
    // Takes the lock of the local page (see PageLock) for a command that
    // writes or sends it; nothing when the Setup names no page.
    std::unique_ptr<PageLock> lockPage();
    // Publish's look at the upload folder (see setMissingFiles()): throws
    // wf::Error when the page is not to be published.
    void ensureFilesOnServer();

    bool m_busy = false;
    bool m_loggedOn = false;
    // Set by cancel(): a command that waits for the page's lock stops.
    bool m_cancelled = false;
    QList<ServerFileCheck> m_serverFileChecks;
    MissingFiles m_missingFiles = MissingFiles::Ask;
    QString m_missingFilesHint;
    UserPrompts &m_prompts;
    SessionLog *m_trace;
    SessionLog *m_ftpTrace;
    SetupDocument *m_setup;
    FtpClient *m_ftpGet;
    FtpClient *m_ftpSend;
    QStringListModel *m_lFiles;
    QStringListModel *m_lbSentFiles;
    FileHasher *m_hasher;
    std::unique_ptr<PageTransfer> m_pageTransfer;
    std::unique_ptr<FileUpload> m_fileUpload;
    std::unique_ptr<ItemCommands> m_itemCommands;
    std::unique_ptr<TrustOnFirstUse> m_trust;
};

} // namespace wf
