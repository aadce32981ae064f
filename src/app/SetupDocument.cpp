#include "app/SetupDocument.h"

#include "app/ProgramFolder.h"
#include "app/SetupLock.h"
#include "base/CommandErrors.h"
#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "base/UserPrompts.h"
#include "log/SessionLog.h"
#include "model/AppSettingsFile.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/ItemsFile.h"
#include "model/ItemsPrefetch.h"
#include "model/SetupDefaults.h"
#include "model/SetupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace wf {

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

SetupDocument::SetupDocument(const QString &programFolder, UserPrompts &prompts, SessionLog &lTrace, QObject *parent)
    : QObject(parent), m_programFolder(withTrailingSeparator(programFolder)), m_prompts(prompts), m_trace(lTrace),
      m_settings(newSettingsTable(this)), m_files(newItemsTable(this)),
      m_clock([] { return QDateTime::currentDateTime(); })
{}

SetupDocument::~SetupDocument() = default;

QString SetupDocument::caption() const
{
    return QStringLiteral("Wrenfold - ") + m_currentSetupName;
}

QString SetupDocument::appSettingsFilePath() const
{
    return m_programFolder + QStringLiteral("Wrenfold.wfa");
}

QString SetupDocument::setupFilePath(const QString &setupName) const
{
    return m_programFolder + setupName + QStringLiteral(".wfs");
}

QString SetupDocument::itemsFilePath(const QString &setupName) const
{
    return m_programFolder + setupName + QStringLiteral(".wfi");
}

void SetupDocument::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void SetupDocument::setCurrentSetupName(const QString &name)
{
    m_currentSetupName = name;
    emit captionChanged(caption());
}

// --- start-up and close ---------------------------------------------------

bool SetupDocument::tryLoadSetup(const QString &setupName)
{
    bool loaded = false;
    const bool readable = runCommand(
        m_prompts, [&] { loaded = LoadSetupFile(setupFilePath(setupName), *m_settings, *m_files, m_prompts); });
    if (readable && loaded)
        setCurrentSetupName(setupName);
    return readable && loaded;
}

std::unique_ptr<SetupLock> SetupDocument::lockSetup(const QString &setupName)
{
    if (!m_locking || (m_lock && m_lock->setupName() == setupName))
        return nullptr;
    return std::make_unique<SetupLock>(m_programFolder, setupName);
}

void SetupDocument::keepLock(std::unique_ptr<SetupLock> lock)
{
    if (lock)
        m_lock = std::move(lock);
}

bool SetupDocument::hasSetup() const
{
    return m_locking ? m_lock != nullptr : !m_currentSetupName.isEmpty();
}

bool SetupDocument::startUp()
{
    QString lastFile;
    bool clean = true;
    const QString appSettings = appSettingsFilePath();
    if (entryExists(appSettings)) {
        // An application settings file that cannot be read is shown and then
        // treated as absent: the default Setup opens instead.
        bool verify = false;
        clean = runCommand(m_prompts, [&] { lastFile = LoadAppSettingsFile(appSettings, &verify, &m_logPanelWidths); });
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

void SetupDocument::prefetchStartUpItems(bool held)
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
                // document's thread, once start-up has handed them on.
                QMetaObject::invokeMethod(
                    this, [this] { waitForStartUpItems(); }, Qt::QueuedConnection);
            },
            held);
}

void SetupDocument::releaseStartUpItems()
{
    if (m_prefetch)
        m_prefetch->release();
}

void SetupDocument::waitForStartUpItems()
{
    if (!m_itemsArriving)
        return;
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
    setItemsArriving(false);
}

void SetupDocument::setItemsArriving(bool arriving)
{
    if (m_itemsArriving == arriving)
        return;
    m_itemsArriving = arriving;
    emit itemsArrivingChanged(arriving);
}

void SetupDocument::startUpWith(const QString &setupName)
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

bool SetupDocument::finishStartUp()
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

bool SetupDocument::loadItemsAtStartUp()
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
        setItemsArriving(true);
        return true;
    }
    const std::unique_ptr<ItemsPrefetch> prefetch = std::move(m_prefetch);
    if (prefetch && prefetch->takeInto(path, *m_files))
        return true;
    return readItemsFile(path);
}

bool SetupDocument::readItemsFile(const QString &path)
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

bool SetupDocument::closeDown()
{
    if (!hasSetup())
        return true;
    waitForStartUpItems();
    PostPendingEdits(*m_settings, *m_files);
    bool saved = SaveAppSettingsFile(appSettingsFilePath(), m_currentSetupName, m_prompts, m_verifyAfterSending,
                                     m_logPanelWidths);
    if (!saved)
        noteFailedWrite();
    return saveBothFiles() && saved;
}

bool SetupDocument::saveBothFiles()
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

bool SetupDocument::saveItemsFile(bool *written)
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
bool SetupDocument::confirmReplacingItems(const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    if (m_replaceChangedItems) {
        m_trace.addStatusLine(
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
    m_trace.addStatusLine(QStringLiteral("Items not saved: %1 stays as the other program left it").arg(file));
    return false;
}

void SetupDocument::itemsFileTaken()
{
    m_itemsStamp = FileStamp::of(itemsFilePath(m_currentSetupName));
}

// --- setup commands -------------------------------------------------------

bool SetupDocument::isSafeSetupName(const QString &name)
{
    const QString problem = setupNameProblem(name);
    if (!problem.isEmpty()) {
        m_prompts.message(MessageIcon::Error, problem, MessageButtons::Ok);
        return false;
    }
    return true;
}

bool SetupDocument::acceptNewSetupName(const QString &name)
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

bool SetupDocument::hasUnsavedChanges() const
{
    const auto edited = [](const DataTable &table) { return table.isEditing() && table.isModified(); };
    return m_settings->revision() != m_settingsInFile || m_files->revision() != m_itemsInFile || edited(*m_settings) ||
           edited(*m_files);
}

bool SetupDocument::settleUnsavedChanges()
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
    // A file that could not be written has been warned of: the Setup stays
    // in force, so that nothing is lost.
    return saveFiles();
}

void SetupDocument::noteSettingsMatchFile()
{
    m_settingsInFile = m_settings->revision();
}

void SetupDocument::noteItemsMatchFile()
{
    m_itemsInFile = m_files->revision();
}

void SetupDocument::newSetup()
{
    if (!settleUnsavedChanges())
        return;
    const QString name = m_prompts.askNewSetupName([this](const QString &typed) { return acceptNewSetupName(typed); });
    if (name.isEmpty())
        return;
    keepLock(lockSetup(name));
    putNewSetupInForce(name);
}

void SetupDocument::putNewSetupInForce(const QString &name)
{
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

bool SetupDocument::createSetup(const QString &name)
{
    if (name.isEmpty())
        throw Error(QStringLiteral("A Setup's name cannot be blank"));
    if (const QString problem = setupNameProblem(name); !problem.isEmpty())
        throw Error(QStringLiteral("There can be no Setup \"%1\": %2").arg(name, problem));
    // Its lock first, so that no other Wrenfold makes it meanwhile.
    std::unique_ptr<SetupLock> lock = lockSetup(name);
    for (const QString &path : {setupFilePath(name), itemsFilePath(name)}) {
        if (entryExists(path))
            throw Error(QStringLiteral("The Setup \"%1\" exists already (%2): new makes only a Setup that is not "
                                       "there yet, set changes the settings of one")
                            .arg(name, QDir::toNativeSeparators(path)));
    }
    keepLock(std::move(lock));
    putNewSetupInForce(name);
    if (!saveFiles())
        return false;
    m_trace.addStatusLine(QStringLiteral("Setup %1 made with the defaults").arg(name));
    return true;
}

void SetupDocument::openSetup()
{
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

bool SetupDocument::saveFiles()
{
    PostPendingEdits(*m_settings, *m_files);
    return saveBothFiles();
}

bool SetupDocument::saveSetup()
{
    // A file that could not be written has been warned of; no success then.
    if (!saveFiles())
        return false;
    m_prompts.message(MessageIcon::Warning,
                      QStringLiteral("Settings file \"") + m_currentSetupName +
                          QStringLiteral("\" saved successfully."),
                      MessageButtons::Ok);
    return true;
}

void SetupDocument::saveSetupAs()
{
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

void SetupDocument::setVerifyAfterSending(bool on)
{
    if (m_verifyAfterSending == on)
        return;
    m_verifyAfterSending = on;
    emit verifyAfterSendingChanged(on);
}

void SetupDocument::applySortDirection()
{
    const bool descending = m_settings->yesNo(setting::SortDescend);
    m_files->setSortDescending(descending);
    emit sortDirectionApplied(descending);
}

void SetupDocument::setSortDescending(bool descending)
{
    m_files->setSortDescending(descending);
    if (!m_settings->isEditing())
        m_settings->edit();
    m_settings->setYesNo(setting::SortDescend, descending);
    m_settings->post();
    emit sortDirectionApplied(descending);
}

} // namespace wf
