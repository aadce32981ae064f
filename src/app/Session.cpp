#include "app/Session.h"

#include "app/ProgramFolder.h"
#include "app/SetupLock.h"
#include "app/TrustOnFirstUse.h"
#include "app/UserGuide.h"
#include "base/CommandErrors.h"
#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "command/FileHasher.h"
#include "log/SessionLog.h"
#include "log/StatusLogFile.h"
#include "model/AppSettingsFile.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/ItemsFile.h"
#include "model/ItemsPrefetch.h"
#include "model/SetupDefaults.h"
#include "model/SetupFile.h"
#include "net/FtpClient.h"
#include "net/TransferLog.h"
#include "page/PageMerge.h"
#include "page/PageTransfer.h"
#include "upload/FileUpload.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringListModel>

#include <memory>

namespace wf {

// One command of the Session at a time. A command that waits on the
// network lets the window take clicks meanwhile; a second command then
// would work on a Setup changed under the first (Open during Get File, and
// Get File finishing on the Setup just opened). The window disables its
// commands while one runs; this refuses them for every front end.
class Session::CommandScope
{
public:
    explicit CommandScope(Session &session) : m_session(session)
    {
        if (session.m_itemsArriving)
            throw Error(QStringLiteral("The items of the Setup are still being read: wait until they are there"));
        if (session.m_busy)
            throw Error(QStringLiteral("Another command is still running: wait until it ends (closing the window "
                                       "stops it)"));
        session.setBusy(true);
    }
    ~CommandScope() { m_session.setBusy(false); }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    Session &m_session;
};

// What the command helpers ask of the Session: the state only it keeps.
class Session::Host : public CommandHost
{
public:
    explicit Host(Session &session) : m_session(session) {}

    QString currentSetupName() const override { return m_session.currentSetupName(); }
    QString itemsFilePath(const QString &setupName) const override { return m_session.itemsFilePath(setupName); }
    QDateTime now() const override { return m_session.now(); }
    bool saveItemsFile(bool *written) override { return m_session.saveItemsFile(written); }
    void itemsFileTaken() override { m_session.itemsFileTaken(); }
    void noteItemsMatchFile() override { m_session.noteItemsMatchFile(); }
    void noteFailedWrite() override { m_session.noteFailedWrite(); }
    bool sendEvenIfChanged() const override { return m_session.sendEvenIfChanged(); }
    bool verifyAfterSending() const override { return m_session.verifyAfterSending(); }

private:
    Session &m_session;
};

void Session::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

namespace {

const QString kDefaultSetup = QStringLiteral("WFDefault");
const QString kSettingsFilter = QStringLiteral("Settings Files (*.wfs)");

// The Setup name of a chosen setup file: its name without folder and
// without its last extension.
QString setupNameOf(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

Session::Session(const QString &programFolder, UserPrompts &prompts, QObject *parent)
    : QObject(parent), m_programFolder(withTrailingSeparator(programFolder)), m_prompts(prompts),
      m_settings(newSettingsTable(this)), m_files(newItemsTable(this)), m_trace(new SessionLog(this)),
      m_ftpTrace(new SessionLog(this)), m_ftpGet(new FtpClient(this)), m_ftpSend(new FtpClient(this)),
      m_lFiles(new QStringListModel(this)), m_lbSentFiles(new QStringListModel(this)), m_hasher(new FileHasher(this)),
      m_host(std::make_unique<Host>(*this)), m_pageTransfer(std::make_unique<PageTransfer>(commandContext())),
      m_fileUpload(std::make_unique<FileUpload>(commandContext())),
      m_itemCommands(std::make_unique<ItemCommands>(commandContext())),
      m_trust(std::make_unique<TrustOnFirstUse>(trustFilePath(), prompts)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    new TransferLog(*m_ftpGet, *m_trace, *m_lFiles, this);
    new TransferLog(*m_ftpSend, *m_ftpTrace, *m_lbSentFiles, this);
    m_ftpGet->setPeerTrust(m_trust.get());
    m_ftpSend->setPeerTrust(m_trust.get());
}

Session::~Session() = default;

CommandContext Session::commandContext()
{
    return {*m_settings, *m_files,  *m_trace,   *m_ftpTrace,    m_prompts, m_programFolder,
            *m_ftpGet,   *m_lFiles, *m_ftpSend, *m_lbSentFiles, *m_hasher, *m_host};
}

QString Session::caption() const
{
    return QStringLiteral("Wrenfold - ") + m_currentSetupName;
}

QString Session::appSettingsFilePath() const
{
    return m_programFolder + QStringLiteral("Wrenfold.wfa");
}

QString Session::setupFilePath(const QString &setupName) const
{
    return m_programFolder + setupName + QStringLiteral(".wfs");
}

QString Session::itemsFilePath(const QString &setupName) const
{
    return m_programFolder + setupName + QStringLiteral(".wfi");
}

QString Session::trustFilePath() const
{
    return m_programFolder + QStringLiteral("Wrenfold.trust");
}

void Session::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

QDateTime Session::now() const
{
    return m_clock();
}

void Session::setCurrentSetupName(const QString &name)
{
    m_currentSetupName = name;
    emit captionChanged(caption());
}

// --- start-up and close ---------------------------------------------------

bool Session::tryLoadSetup(const QString &setupName)
{
    bool loaded = false;
    const bool readable = runCommand(
        m_prompts, [&] { loaded = LoadSetupFile(setupFilePath(setupName), *m_settings, *m_files, m_prompts); });
    if (readable && loaded)
        setCurrentSetupName(setupName);
    return readable && loaded;
}

std::unique_ptr<SetupLock> Session::lockSetup(const QString &setupName)
{
    if (!m_locking || (m_lock && m_lock->setupName() == setupName))
        return nullptr;
    return std::make_unique<SetupLock>(m_programFolder, setupName);
}

void Session::keepLock(std::unique_ptr<SetupLock> lock)
{
    if (lock)
        m_lock = std::move(lock);
}

bool Session::hasSetup() const
{
    return m_locking ? m_lock != nullptr : !m_currentSetupName.isEmpty();
}

bool Session::startUp()
{
    QString lastFile;
    bool clean = true;
    const QString appSettings = appSettingsFilePath();
    if (entryExists(appSettings)) {
        // An application settings file that cannot be read is shown and then
        // treated as absent: the default Setup opens instead.
        bool verify = false;
        clean = runCommand(m_prompts, [&] { lastFile = LoadAppSettingsFile(appSettings, &verify); });
        setVerifyAfterSending(verify);
    }
    // A last Setup whose name would lead out of the folder is not opened.
    if (!setupNameProblem(lastFile).isEmpty())
        lastFile.clear();
    // The Setup of the last run, else the default one. A Setup that another
    // Wrenfold works on is shown as in use and passed over like one that
    // cannot be read.
    bool opened = false;
    bool defaultInUse = false;
    QStringList candidates;
    if (!lastFile.isEmpty())
        candidates << lastFile;
    if (lastFile != kDefaultSetup)
        candidates << kDefaultSetup;
    for (const QString &name : std::as_const(candidates)) {
        if (opened || !entryExists(setupFilePath(name)))
            continue;
        std::unique_ptr<SetupLock> lock;
        if (!runCommand(m_prompts, [&] { lock = lockSetup(name); })) {
            defaultInUse = name == kDefaultSetup;
            clean = false;
            continue;
        }
        opened = tryLoadSetup(name);
        if (opened)
            keepLock(std::move(lock));
        clean = clean && opened;
    }
    // Without a setup file, a fresh Setup named "WFDefault" is put in force,
    // which needs that Setup's lock all the same. When even that one is in
    // use, no Setup is.
    if (!opened) {
        std::unique_ptr<SetupLock> lock;
        if (defaultInUse || !runCommand(m_prompts, [&] { lock = lockSetup(kDefaultSetup); }))
            return false;
        keepLock(std::move(lock));
    }
    return finishStartUp() && clean;
}

void Session::prefetchStartUpItems(bool held)
{
    // The Setup startUp() opens when its files read well: the one of the
    // last run, else "WFDefault". When it ends up opening another, the rows
    // read here are not used.
    QString setupName;
    try {
        const QString appSettings = appSettingsFilePath();
        if (QFileInfo::exists(appSettings))
            setupName = LoadAppSettingsFile(appSettings);
    } catch (const std::exception &) {
        setupName.clear();
    }
    if (!setupNameProblem(setupName).isEmpty() || !QFileInfo::exists(setupFilePath(setupName)))
        setupName = kDefaultSetup;
    if (QFileInfo::exists(setupFilePath(setupName)) && QFileInfo::exists(itemsFilePath(setupName)))
        m_prefetch = std::make_unique<ItemsPrefetch>(
            itemsFilePath(setupName), *m_files,
            [this] {
                // From the worker thread: the rows are taken over on this
                // Session's thread, once start-up has handed them on.
                QMetaObject::invokeMethod(
                    this, [this] { waitForStartUpItems(); }, Qt::QueuedConnection);
            },
            held);
}

void Session::releaseStartUpItems()
{
    if (m_prefetch)
        m_prefetch->release();
}

void Session::waitForStartUpItems()
{
    if (!m_itemsArriving)
        return;
    m_itemsArriving = false;
    const QString path = itemsFilePath(m_currentSetupName);
    const std::unique_ptr<ItemsPrefetch> prefetch = std::move(m_prefetch);
    if (!prefetch || !prefetch->takeInto(path, *m_files)) {
        // Changed since the prefetch began, or unreadable: read as it
        // stands now, with the usual messages.
        m_itemsStamp = FileStamp::of(path);
        readItemsFile(path);
    }
    applySortDirection();
    noteItemsMatchFile();
    setBusy(false);
}

void Session::startUpWith(const QString &setupName)
{
    // Refused before any file is looked at: "../x" would be a file outside.
    if (const QString problem = setupNameProblem(setupName); !problem.isEmpty())
        throw Error(QStringLiteral("There can be no Setup \"%1\": %2").arg(setupName, problem));
    const QString path = setupFilePath(setupName);
    if (!entryExists(path))
        throw Error(QStringLiteral("There is no Setup \"%1\": the file %2 does not exist")
                        .arg(setupName, QDir::toNativeSeparators(path)));
    keepLock(lockSetup(setupName));
    if (!LoadSetupFile(path, *m_settings, *m_files, m_prompts))
        throw Error(QStringLiteral("The file %1 does not hold the Setup \"%2\"")
                        .arg(QDir::toNativeSeparators(path), setupName));
    setCurrentSetupName(setupName);
    if (!finishStartUp())
        throw Error(QStringLiteral("The items of the Setup \"%1\" could not be read").arg(setupName));
}

bool Session::finishStartUp()
{
    const QString files = m_programFolder + QStringLiteral("Files");
    if (!QDir().mkpath(files))
        warn(m_prompts, QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(files)));
    if (m_settings->isEmpty()) {
        SetDefaultSettings(*m_settings, m_programFolder);
        setCurrentSetupName(kDefaultSetup);
    }
    const bool itemsRead = loadItemsAtStartUp();
    emit captionChanged(caption());
    applySortDirection();
    noteSettingsMatchFile();
    noteItemsMatchFile();
    emit setupChanged();
    return itemsRead;
}

bool Session::loadItemsAtStartUp()
{
    const QString path = itemsFilePath(m_currentSetupName);
    // Taken before the file is read: a change while it is read shows when
    // the items are saved.
    m_itemsStamp = FileStamp::of(path);
    if (!entryExists(path))
        return true;
    // Ordered as the Setup says before the items arrive, so that a file
    // written in that order is taken as it stands instead of sorted twice.
    m_files->setSortDescending(m_settings->yesNo(setting::SortDescend));
    if (m_prefetch && m_prefetch->path() == path && !m_prefetch->isDone()) {
        // Still being read: the window shows meanwhile, with its commands
        // waiting (busy) until waitForStartUpItems() puts them in force.
        m_itemsArriving = true;
        setBusy(true);
        return true;
    }
    const std::unique_ptr<ItemsPrefetch> prefetch = std::move(m_prefetch);
    if (prefetch && prefetch->takeInto(path, *m_files))
        return true;
    return readItemsFile(path);
}

bool Session::readItemsFile(const QString &path)
{
    try {
        LoadItemsFile(path, *m_files);
        return true;
    } catch (const std::exception &e) {
        // The next save of this Setup (the window's close, a Save, the
        // command line's save or send) writes the items file anew from the
        // (now empty) item list, so keep what the unreadable file holds
        // before telling the user, and say what happens next as it will.
        // Only a regular file is kept: never what a link leads to, nor the
        // bytes of a device. Such a one is no file a save writes over either.
        const QString keep = path + QStringLiteral(".unreadable");
        QString kept;
        if (!fileKindProblem(path).isEmpty()) {
            kept = QStringLiteral("Wrenfold neither copies it nor saves the items over it: remove it, or put the items "
                                  "file itself in its place.");
        } else {
            QFile::remove(keep);
            bool copied = true;
            try {
                copyWholeFile(path, keep);
            } catch (const Error &) {
                copied = false;
            }
            kept =
                (copied ? QStringLiteral("The file was copied to %1. The next save of this Setup writes the items "
                                         "file anew from the item list, which is empty now.")
                        : QStringLiteral("The file could not be copied to %1. The next save of this Setup writes the "
                                         "items file anew from the item list, which is empty now."))
                    .arg(QDir::toNativeSeparators(keep));
        }
        m_prompts.message(MessageIcon::Error, errorBoxText(messageOf(e)) + QStringLiteral("\n\n") + kept,
                          MessageButtons::Ok);
        return false;
    }
}

bool Session::closeDown()
{
    // Closing does not wait for the network: a running transfer stops, its
    // command ends with an error once it has, and the files below are
    // written meanwhile.
    cancel();
    if (!hasSetup())
        return true;
    waitForStartUpItems();
    PostPendingEdits(*m_settings, *m_files);
    bool saved = SaveAppSettingsFile(appSettingsFilePath(), m_currentSetupName, m_prompts, m_verifyAfterSending);
    if (!saved)
        noteFailedWrite();
    return saveBothFiles() && saved;
}

bool Session::saveBothFiles()
{
    const bool setup = SaveSetupFile(setupFilePath(m_currentSetupName), *m_settings, m_prompts);
    if (setup)
        noteSettingsMatchFile();
    else
        noteFailedWrite();
    bool written = false;
    saveItemsFile(&written);
    return setup && written;
}

bool Session::saveItemsFile(bool *written)
{
    if (written)
        *written = false;
    // An item list still arriving would be written empty.
    waitForStartUpItems();
    const QString path = itemsFilePath(m_currentSetupName);
    // A file removed meanwhile holds nothing that writing could lose.
    const FileStamp found = FileStamp::of(path);
    if (found.exists() && found != m_itemsStamp && !confirmReplacingItems(path))
        return false;
    const bool saved = SaveItemsFile(path, *m_files, m_prompts);
    if (saved)
        noteItemsMatchFile();
    else
        noteFailedWrite();
    m_itemsStamp = FileStamp::of(path);
    if (written)
        *written = saved;
    return true;
}

// Another program (an editor, a copy from elsewhere) changed the items file
// since Wrenfold read it: writing the list would throw that change away.
bool Session::confirmReplacingItems(const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    if (m_replaceChangedItems) {
        m_trace->addStatusLine(
            QStringLiteral("The items file %1 was changed by another program; it is replaced").arg(file));
        return true;
    }
    const Answer answer = m_prompts.message(
        MessageIcon::Warning,
        QStringLiteral("The items file %1 was changed by another program after Wrenfold read it. Replace it with "
                       "the items of this Setup as Wrenfold holds them?")
            .arg(file),
        MessageButtons::YesNo, Answer::No);
    if (answer == Answer::Yes)
        return true;
    m_trace->addStatusLine(QStringLiteral("Items not saved: %1 stays as the other program left it").arg(file));
    return false;
}

void Session::itemsFileTaken()
{
    m_itemsStamp = FileStamp::of(itemsFilePath(m_currentSetupName));
}

// --- setup commands -------------------------------------------------------

bool Session::isSafeSetupName(const QString &name)
{
    const QString problem = setupNameProblem(name);
    if (!problem.isEmpty()) {
        m_prompts.message(MessageIcon::Error, problem, MessageButtons::Ok);
        return false;
    }
    return true;
}

bool Session::acceptNewSetupName(const QString &name)
{
    if (name.isEmpty()) {
        m_prompts.message(MessageIcon::Error, QStringLiteral("File name cannot be blank !"), MessageButtons::Ok);
        return false;
    }
    if (!isSafeSetupName(name))
        return false;
    if (QFileInfo::exists(setupFilePath(name))) {
        const Answer answer =
            m_prompts.message(MessageIcon::Warning,
                              QStringLiteral("\"") + name +
                                  QStringLiteral(".wfs\" file already exists. Do you want to overwrite this file ?"),
                              MessageButtons::YesNo, Answer::No);
        return answer == Answer::Yes;
    }
    return true;
}

bool Session::hasUnsavedChanges() const
{
    const auto edited = [](const DataTable &table) { return table.isEditing() && table.isModified(); };
    return m_settings->revision() != m_settingsInFile || m_files->revision() != m_itemsInFile || edited(*m_settings) ||
           edited(*m_files);
}

bool Session::settleUnsavedChanges()
{
    if (!hasSetup() || !hasUnsavedChanges())
        return true;
    const Answer answer = m_prompts.message(MessageIcon::Question,
                                            QStringLiteral("Save the changes to Setup %1?").arg(m_currentSetupName),
                                            MessageButtons::YesNoCancel);
    if (answer == Answer::No)
        return true;
    if (answer != Answer::Yes)
        return false;
    PostPendingEdits(*m_settings, *m_files);
    // A file that could not be written has been warned of: the Setup stays
    // in force, so that nothing is lost.
    return saveBothFiles();
}

void Session::noteSettingsMatchFile()
{
    m_settingsInFile = m_settings->revision();
}

void Session::noteItemsMatchFile()
{
    m_itemsInFile = m_files->revision();
}

void Session::newSetup()
{
    const CommandScope command(*this);
    if (!settleUnsavedChanges())
        return;
    const QString name = m_prompts.askNewSetupName([this](const QString &typed) { return acceptNewSetupName(typed); });
    if (name.isEmpty())
        return;
    keepLock(lockSetup(name));
    SetDefaultSettings(*m_settings, m_programFolder);
    m_files->clear();
    setCurrentSetupName(name);
    // An items file of that name was confirmed to be overwritten.
    itemsFileTaken();
    applySortDirection();
    // Nothing edited yet: the defaults are no changes to ask about.
    noteSettingsMatchFile();
    noteItemsMatchFile();
    emit setupChanged();
}

void Session::openSetup()
{
    const CommandScope command(*this);
    if (!settleUnsavedChanges())
        return;
    const QString path = m_prompts.openFileName({kSettingsFilter, m_programFolder, QString()});
    if (path.isEmpty())
        return;

    // Read both files into fresh tables first, so that a file that cannot be
    // read leaves the Setup in force exactly as it was. The setup file only
    // changes the fields it holds, so it is read over a copy of the settings.
    std::unique_ptr<DataTable> settings(newSettingsTable());
    std::unique_ptr<DataTable> files(newItemsTable());
    settings->insertCopyOfRowInForce(*m_settings);
    // The chosen Setup's lock first: one in use is not even read.
    const QString name = setupNameOf(path);
    std::unique_ptr<SetupLock> lock = lockSetup(name);
    // A name that has no setup file yet is taken with the settings in force;
    // the items then change only when the ProgramFolder holds an items file
    // of that name.
    const bool newName = !entryExists(path);
    if (!LoadSetupFile(path, *settings, *files, m_prompts))
        return;
    const QString items = itemsFilePath(name);
    const FileStamp itemsStamp = FileStamp::of(items);
    const bool itemsFile = entryExists(items);
    if (itemsFile)
        LoadItemsFile(items, *files);

    keepLock(std::move(lock));
    m_itemsStamp = itemsStamp;
    m_settings->cancel();
    m_settings->takeRowsFrom(*settings);
    if (itemsFile || !newName)
        m_files->takeRowsFrom(*files);
    setCurrentSetupName(name);
    applySortDirection();
    noteSettingsMatchFile();
    noteItemsMatchFile();
    emit setupChanged();
}

bool Session::saveSetup()
{
    const CommandScope command(*this);
    PostPendingEdits(*m_settings, *m_files);
    // A file that could not be written has been warned of; no success then.
    if (!saveBothFiles())
        return false;
    m_prompts.message(MessageIcon::Warning,
                      QStringLiteral("Settings file \"") + m_currentSetupName +
                          QStringLiteral("\" saved successfully."),
                      MessageButtons::Ok);
    return true;
}

void Session::saveSetupAs()
{
    const CommandScope command(*this);
    PostPendingEdits(*m_settings, *m_files);
    const QString path =
        m_prompts.saveFileName({kSettingsFilter, m_programFolder, m_currentSetupName + QStringLiteral(".wfs")});
    if (path.isEmpty())
        return;
    const QString name = setupNameOf(path);
    if (name.isEmpty()) {
        m_prompts.message(MessageIcon::Error, QStringLiteral("File name cannot be blank !"), MessageButtons::Ok);
        return;
    }
    if (!isSafeSetupName(name))
        return;
    keepLock(lockSetup(name));
    setCurrentSetupName(name);
    // The save dialog asked before an existing file is overwritten.
    itemsFileTaken();
    if (!saveBothFiles())
        return;
    m_prompts.message(MessageIcon::Warning,
                      QStringLiteral("Settings file \"") + m_currentSetupName +
                          QStringLiteral("\" saved successfully."),
                      MessageButtons::Ok);
}

// --- the server -----------------------------------------------------------

bool Session::logOn()
{
    const CommandScope command(*this);
    return m_pageTransfer->logOn();
}

void Session::getFile()
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    m_pageTransfer->getFile();
}

bool Session::sendFile()
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    return m_pageTransfer->sendFile();
}

std::unique_ptr<PageLock> Session::lockPage()
{
    PostPendingEdits(*m_settings, *m_files);
    const QString page = m_settings->text(setting::Filename);
    if (page.isEmpty())
        return nullptr;
    pagePathIn(m_programFolder, page);
    m_cancelled = false;
    return std::make_unique<PageLock>(
        m_programFolder, page,
        [this](const QString &note) {
            m_trace->addStatusLine(note);
            emit waiting();
        },
        [this] { return m_cancelled; });
}

void Session::cancel()
{
    m_cancelled = true;
    m_ftpGet->cancel();
    m_ftpSend->cancel();
    m_hasher->cancel();
}

void Session::logOff()
{
    const CommandScope command(*this);
    m_pageTransfer->logOff();
}

void Session::logOffQuietly()
{
    try {
        m_pageTransfer->logOff();
    } catch (const std::exception &e) {
        m_trace->addStatusLine(QStringLiteral("EXCEPTION: ") + messageOf(e));
    }
}

bool Session::publish(bool onlyWhenChanged, LineDiff *changes, bool *sent)
{
    const CommandScope command(*this);
    if (sent)
        *sent = false;
    // Held from the fetch to the send: another Setup with the same Filename
    // cannot write the local page in between.
    const std::unique_ptr<PageLock> lock = lockPage();
    if (!m_pageTransfer->logOn())
        return false;
    bool live = false;
    try {
        m_pageTransfer->getFile();
        const std::optional<MergedPage> merged = m_pageTransfer->changeFile();
        if (!merged)
            throw Error(QStringLiteral("The page was not changed, so it is not sent"));
        m_trace->addStatusLine(merged->changes.summary());
        if (changes)
            *changes = merged->changes;
        if (onlyWhenChanged && merged->changes.isEmpty()) {
            m_trace->addStatusLine(QStringLiteral("The page on the server carries the list already: not sent"));
            live = true;
        } else {
            bool pageSent = false;
            live = m_pageTransfer->sendFile(&pageSent);
            if (sent)
                *sent = pageSent;
        }
    } catch (...) {
        // The failure is the one reported; the connection does not stay open.
        logOffQuietly();
        throw;
    }
    m_pageTransfer->logOff();
    return live;
}

void Session::testPage()
{
    const CommandScope command(*this);
    m_pageTransfer->testPage();
}

bool Session::checkPage(PageDifference &difference)
{
    const CommandScope command(*this);
    return m_pageTransfer->checkPage(difference);
}

QList<PageBackup> Session::pageBackups()
{
    return m_pageTransfer->backups();
}

bool Session::restorePage()
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    return m_pageTransfer->restorePage();
}

bool Session::restoreBackup(int number)
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    return m_pageTransfer->restoreBackup(number);
}

bool Session::restoreBackup(const QString &which)
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    return m_pageTransfer->restoreBackup(which);
}

PageBackup Session::findBackup(const QString &which)
{
    return m_pageTransfer->findBackup(which);
}

void Session::setVerifyAfterSending(bool on)
{
    if (m_verifyAfterSending == on)
        return;
    m_verifyAfterSending = on;
    emit verifyAfterSendingChanged(on);
}

bool Session::uploadLogOn()
{
    const CommandScope command(*this);
    return m_fileUpload->logOn();
}

void Session::sendFiles(const QStringList &names)
{
    const CommandScope command(*this);
    m_fileUpload->sendFiles(names);
}

void Session::uploadLogOff()
{
    const CommandScope command(*this);
    m_fileUpload->logOff();
}

void Session::chooseLocalFolder()
{
    const CommandScope command(*this);
    m_fileUpload->chooseLocalFolder();
}

// --- the items -------------------------------------------------------------

void Session::newItem(const ItemCommands::ShowItemWizard &showItemWizard)
{
    const CommandScope command(*this);
    m_itemCommands->newItem(showItemWizard);
}

void Session::editItem(const ItemCommands::ShowItemWizard &showItemWizard)
{
    const CommandScope command(*this);
    m_itemCommands->editItem(showItemWizard);
}

void Session::deleteItem()
{
    const CommandScope command(*this);
    m_itemCommands->deleteItem();
}

int Session::addItemsFromFiles()
{
    const CommandScope command(*this);
    return m_itemCommands->addFromFiles();
}

int Session::addItems(const QStringList &paths)
{
    const CommandScope command(*this);
    return m_itemCommands->addFiles(paths);
}

bool Session::release(const ReleaseRequest &request, ReleaseReport &report)
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = request.dryRun ? nullptr : lockPage();
    Release release(commandContext(), *m_itemCommands, *m_fileUpload, *m_pageTransfer);
    return release.run(request, report, [this] {
        PostPendingEdits(*m_settings, *m_files);
        return saveBothFiles();
    });
}

// --- page, logs, order ----------------------------------------------------

std::optional<LineDiff> Session::changeFile()
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    const std::optional<MergedPage> merged = m_pageTransfer->changeFile();
    if (!merged)
        return std::nullopt;
    m_trace->addStatusLine(merged->changes.summary());
    return merged->changes;
}

void Session::generate(const LinkListSink &sink)
{
    const CommandScope command(*this);
    writeLinkList(LinkListSettings::fromTable(*m_settings), *m_files, sink);
}

QStringList Session::settingsLines()
{
    const CommandScope command(*this);
    QStringList lines;
    for (const FieldDef &field : settingsFields()) {
        const bool secret = field.name == QLatin1String("FTPPassword");
        lines << field.name + QLatin1Char('=') + (secret ? QStringLiteral("********") : m_settings->text(field.name));
    }
    return lines;
}

QString Session::pageText() const
{
    return readPageText(pagePathIn(m_programFolder, m_settings->text(setting::Filename)));
}

PageDifference Session::diffPage()
{
    const CommandScope command(*this);
    PostPendingEdits(*m_settings, *m_files);
    const QString page = m_settings->text(setting::Filename);
    // The marker lines of a preview are no steps of the session.
    SessionLog quiet;
    MergedPage merged = mergeLinkList(pagePathIn(m_programFolder, page), *m_settings, *m_files, quiet);
    return {std::move(merged.changes), page, page + QStringLiteral(" (after Change File)")};
}

QString Session::saveLog(const SessionLog &log)
{
    const CommandScope command(*this);
    saveStatusLog(m_programFolder, log, now());
    return m_programFolder + QLatin1String(kStatusLogFileName);
}

bool Session::printLog(const SessionLog &log)
{
    return m_prompts.printLog(log.lines(), now());
}

void Session::openHelp()
{
    openUserGuide(m_prompts, QCoreApplication::applicationDirPath());
}

void Session::applySortDirection()
{
    const bool descending = m_settings->yesNo(setting::SortDescend);
    m_files->setSortDescending(descending);
    emit sortDirectionApplied(descending);
}

void Session::setSortDescending(bool descending)
{
    const CommandScope command(*this);
    m_files->setSortDescending(descending);
    if (!m_settings->isEditing())
        m_settings->edit();
    m_settings->setYesNo(setting::SortDescend, descending);
    m_settings->post();
    emit sortDirectionApplied(descending);
}

} // namespace wf
