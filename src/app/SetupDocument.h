#pragma once

#include "command/CommandContext.h"
#include "model/AppSettingsFile.h"
#include "model/FileStamp.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace wf {

class DataTable;
class ItemsPrefetch;
class SessionLog;
class SetupLock;
class UserPrompts;

// The Setup in force as a document: the tables tSettings and tFiles, the
// Setup's lock, the stamps of its files, whether they hold what the tables
// hold, and their reading and writing (start-up, close, New, Open, Save,
// Save As, the items read ahead at start-up). It is the CommandHost of the
// commands' steps: the name, the files and the options of the Setup in force.
//
// It runs no command of its own: the Session calls New, Open, Save and Save
// As inside its command gate, and forwards the rest. Whatever it asks goes
// through `prompts`; status lines go to `lTrace`. Both must outlive it. Lives
// on one thread, the one that runs commands.
class SetupDocument : public QObject, public CommandHost
{
    Q_OBJECT

public:
    // `programFolder` is where every file of Wrenfold lives; a separator is
    // added at its end when missing.
    SetupDocument(const QString &programFolder, UserPrompts &prompts, SessionLog &lTrace, QObject *parent = nullptr);
    ~SetupDocument() override;

    SetupDocument(const SetupDocument &) = delete;
    SetupDocument &operator=(const SetupDocument &) = delete;

    DataTable &tSettings() { return *m_settings; }
    DataTable &tFiles() { return *m_files; }
    const QString &programFolder() const { return m_programFolder; }
    QString caption() const;
    QString setupFilePath(const QString &setupName) const;

    // --- CommandHost ---
    QString currentSetupName() const override { return m_currentSetupName; }
    QString itemsFilePath(const QString &setupName) const override;
    QDateTime now() const override { return m_clock(); }
    // Writes the items of the Setup in force to its items file. When another
    // program changed that file since Wrenfold read or wrote it (or made
    // it), the user is asked first whether to replace it (wrenfold-cli
    // answers No unless replaceChangedItems() is set); No leaves it as it
    // is, with a status line, and returns false. A failed write is shown as
    // a warning, as the file writers do, and returns true: `written` (when
    // given) tells whether the file was written.
    bool saveItemsFile(bool *written) override;
    // The items file as it stands now is the one the item list came from:
    // Get File has just replaced it with the server's copy.
    void itemsFileTaken() override;
    void noteItemsMatchFile() override;
    void noteFailedWrite() override { ++m_failedWrites; }
    bool plainFtpAsked() const override { return m_plainFtpAsked.contains(currentSetupName()); }
    void notePlainFtpAsked() override { m_plainFtpAsked.insert(currentSetupName()); }
    bool sendEvenIfChanged() const override { return m_sendEvenIfChanged; }
    bool verifyAfterSending() const override { return m_verifyAfterSending; }

    // The clock behind every date and time Wrenfold writes; tests fix it.
    void setClock(std::function<QDateTime()> clock);

    // --- the lock of the Setup in force ---
    // The document holds the lock of the Setup in force (see SetupLock), so
    // that no other Wrenfold writes its files meanwhile: start-up takes it,
    // Open, New and Save As move it to their Setup and refuse a Setup in use,
    // and it goes with the document. One that only reads (the CLI's show,
    // say) is told so before start-up and takes no lock; it must write none
    // of the Setup's files.
    void setLocking(bool on) { m_locking = on; }
    // Whether a Setup is in force: false before start-up, and after a
    // start-up that found every Setup it could open in use.
    bool hasSetup() const;

    // --- start-up and close ---
    // Puts the Setup of the last run in force (else "WFDefault", else a fresh
    // one), makes sure the folder "Files" exists, reads the Setup's items and
    // applies its sort direction. A file that cannot be read, and a Setup in
    // use by another Wrenfold, is shown and start-up goes on with the next
    // Setup; it does not throw. Returns false when a file could not be read
    // or a Setup was in use (a Setup is in force all the same, unless
    // "WFDefault" was in use too: see hasSetup()). Items still arriving from
    // prefetchStartUpItems() are not waited for (see itemsArriving()); a
    // file that then turns out unreadable is reported when they arrive.
    bool startUp();
    // Starts reading, on a worker thread, the items file of the Setup that
    // startUp() is going to open, so that the window shows while a large
    // Setup is read. Quiet: a file it cannot read is left to startUp() (or
    // to the items' arrival), which reads it again and reports it as usual.
    // `held`: the reading begins only at releaseStartUpItems() (or when
    // something waits for the items), so that it does not slow the window's
    // first frame down.
    void prefetchStartUpItems(bool held = false);
    void releaseStartUpItems();
    // Whether the items of the Setup that startUp() opened are still being
    // read by that prefetch. startUp() does not wait for them, so that the
    // window shows at once; they arrive by themselves once read (a queued
    // call from the worker, run by the event loop), and itemsArrivingChanged()
    // tells both ends.
    bool itemsArriving() const { return m_itemsArriving; }
    // Waits for those items and puts them in force now; nothing when none
    // are arriving. Every step that writes the items file does this first.
    void waitForStartUpItems();
    // The same as startUp(), but with the Setup `setupName`; throws when
    // there is no setup file of that name in the ProgramFolder, it cannot be
    // read, or the Setup is in use by another Wrenfold.
    void startUpWith(const QString &setupName);
    // Writes the application settings file, the setup file and the items
    // file of the Setup in force (asking first only when another program
    // changed the items file, see saveItemsFile()); each file reports its
    // own failure. Writes nothing without a Setup. Returns false when a file
    // could not be written (each has been warned of).
    bool closeDown();

    // How many writes failed and were only warned of (a Setup's file, the
    // items file, a backup or the record of a fetched page), the command
    // going on.
    int failedWrites() const { return m_failedWrites; }

    // Whether the Setup in force holds changes its files do not: an edit
    // typed or posted, an item added, changed or removed since the files
    // were last read or written.
    bool hasUnsavedChanges() const;

    // --- New, Open, Save, Save As ---
    // New and Open first ask whether to save the changes of the Setup in
    // force that its files do not hold yet (Yes / No / Cancel).
    void newSetup();
    // The check behind the new-setup dialog's OK button; true closes the dialog.
    bool acceptNewSetupName(const QString &name);
    void openSetup();
    // New without its dialog (wrenfold-cli new): the Setup `name` with the
    // defaults, as New puts it in force, and its two files written as Save
    // writes them. Throws wf::Error, changing nothing, for a name that cannot
    // be a Setup's (the dialog's checks) and for a Setup whose setup file or
    // items file is there already: nothing is overwritten. False when a file
    // could not be written.
    bool createSetup(const QString &name);
    // False when a file could not be written (the warning has been shown), or
    // when the items file was left as another program changed it (see
    // saveItemsFile()); then no success is claimed.
    bool saveSetup();
    void saveSetupAs();
    // Posts the pending edits and writes the setup file and the items file
    // (see saveItemsFile()), without the message Save shows; false when
    // either was not written.
    bool saveFiles();

    // --- the items file ---
    // Replace an items file changed by another program without asking
    // (wrenfold-cli --force). Off unless set.
    bool replaceChangedItems() const { return m_replaceChangedItems; }
    void setReplaceChangedItems(bool on) { m_replaceChangedItems = on; }

    // --- how the page is sent (see CommandHost) ---
    // Stored in the application settings file.
    void setVerifyAfterSending(bool on);
    // The status panels' widths as the user left them, stored in the
    // application settings file (read at start-up, written at close).
    LogPanelWidths logPanelWidths() const { return m_logPanelWidths; }
    void setLogPanelWidths(const LogPanelWidths &widths) { m_logPanelWidths = widths; }
    void setSendEvenIfChanged(bool on) { m_sendEvenIfChanged = on; }

    // --- order of the items ---
    // Re-sorts tFiles and posts SortDescend; sortDirectionApplied() tells
    // the radio buttons.
    void setSortDescending(bool descending);

signals:
    void captionChanged(const QString &caption);
    // Another Setup was put in force, or the one in force was replaced as a
    // whole: every bound control reads its field again.
    void setupChanged();
    void sortDirectionApplied(bool descending);
    void verifyAfterSendingChanged(bool on);
    // The items of the Setup started (true) or ended (false) arriving.
    void itemsArrivingChanged(bool arriving);

private:
    // Orders tFiles as SortDescend says and tells the radio buttons.
    void applySortDirection();
    QString appSettingsFilePath() const;
    bool tryLoadSetup(const QString &setupName);
    // The lock of the Setup `setupName`, taken unless it is held already
    // (then, and without locking, null); throws when another process holds
    // it. The lock held before stays until keepLock() replaces it.
    std::unique_ptr<SetupLock> lockSetup(const QString &setupName);
    void keepLock(std::unique_ptr<SetupLock> lock);
    bool loadItemsAtStartUp();
    // Reads the items file at `path` into tFiles; a file that cannot be
    // read is kept beside it and shown, and the item list stays empty.
    bool readItemsFile(const QString &path);
    bool finishStartUp();
    void setCurrentSetupName(const QString &name);
    // Refuses a Setup name that would write outside the ProgramFolder.
    bool isSafeSetupName(const QString &name);
    bool saveBothFiles();
    // The Setup `name` with the defaults of a new Setup, in force.
    void putNewSetupInForce(const QString &name);
    bool confirmReplacingItems(const QString &path);
    // Before another Setup is put in force: when this one holds changes not
    // yet written, asks "Save the changes to Setup X?" and writes them on
    // Yes. Returns false when the command is to stop (Cancel, or a file
    // that could not be written).
    bool settleUnsavedChanges();
    void noteSettingsMatchFile();
    void setItemsArriving(bool arriving);

    QString m_programFolder;
    UserPrompts &m_prompts;
    SessionLog &m_trace;
    DataTable *m_settings;
    DataTable *m_files;
    QString m_currentSetupName;
    std::function<QDateTime()> m_clock;
    int m_failedWrites = 0;
    // The tables' revisions when the Setup's files last matched them.
    quint64 m_settingsInFile = 0;
    quint64 m_itemsInFile = 0;
    std::unique_ptr<ItemsPrefetch> m_prefetch;
    bool m_itemsArriving = false;
    std::unique_ptr<SetupLock> m_lock;
    // The items file as Wrenfold last read or wrote it.
    FileStamp m_itemsStamp;
    bool m_locking = true;
    bool m_verifyAfterSending = false;
    LogPanelWidths m_logPanelWidths;
    bool m_sendEvenIfChanged = false;
    QSet<QString> m_plainFtpAsked; // the Setups asked before a log-on over plain FTP in this run
    bool m_replaceChangedItems = false;
};

} // namespace wf
