/*
 * Gives the front ends one Setup to work on and passes each command through to it. Each command
 * opens a CommandScope, which refuses it while another command runs or while the Setup's items are
 * still arriving, and marks the Session busy until it ends. Several commands also hold a PageLock
 * on the Setup's Filename while they run. The page travels on one FtpClient and uploads on
 * another, each reporting through its own TransferLog into its own log and file list, and both
 * consult one TrustOnFirstUse about the server. The command objects get commandContext(), which
 * holds references into the current Setup's tables, these clients and the hasher.
 */
#include "app/Session.h"

#include "app/TrustOnFirstUse.h"
#include "app/UserGuide.h"
#include "base/Error.h"
#include "base/FolderPaths.h"
#include "command/FileHasher.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "log/StatusLogFile.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/SetupDefaults.h"
#include "net/FtpClient.h"
#include "net/TransferLog.h"
#include "page/PageMerge.h"
#include "page/PageTransfer.h"
#include "page/PublishSteps.h"
#include "upload/FileUpload.h"
#include "upload/ServerFiles.h"

#include <QCoreApplication>
#include <QDir>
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
    // Both checks throw before setBusy(true). A constructor that throws runs no destructor, so a
    // refused command never clears the busy flag of the one still running.
    explicit CommandScope(Session &session) : m_session(session)
    {
        if (session.m_setup->itemsArriving())
            throw Error(QStringLiteral("The items of the Setup are still being read: wait until they are there"));
        if (session.m_busy)
            throw Error(QStringLiteral("Another command is still running: wait until it ends (closing the window "
                                       "stops it)"));
        session.setBusy(true);
    }
    // Clears the flag when the command returns or throws, so a failed command does not keep every
    // later one refused.
    ~CommandScope() { m_session.setBusy(false); }
    // A copy's destructor would clear the flag while the command it guards still runs.
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    Session &m_session;
};

void Session::setBusy(bool busy)
{
    // The same state again emits nothing. For example, the items finishing arriving while no
    // command runs does not signal busyChanged(false) twice.
    if (m_busy == busy)
        return;
    // Every log-on and log-off, and every connection lost, happens inside a
    // command: its end is where the state is looked at.
    if (!busy && m_ftpGet->isLoggedOn() != m_loggedOn) {
        // The logged-on state mirrors only the page client m_ftpGet. It is compared only as a
        // command ends and is signalled only when it differs.
        m_loggedOn = m_ftpGet->isLoggedOn();
        emit loggedOnChanged(m_loggedOn);
    }
    m_busy = busy;
    emit busyChanged(busy);
}

Session::Session(const QString &programFolder, UserPrompts &prompts, QObject *parent)
    : QObject(parent), m_prompts(prompts), m_trace(new SessionLog(this)), m_ftpTrace(new SessionLog(this)),
      m_setup(new SetupDocument(programFolder, prompts, *m_trace, this)), m_ftpGet(new FtpClient(this)),
      m_ftpSend(new FtpClient(this)), m_lFiles(new QStringListModel(this)), m_lbSentFiles(new QStringListModel(this)),
      m_hasher(new FileHasher(this)), m_pageTransfer(std::make_unique<PageTransfer>(commandContext())),
      m_fileUpload(std::make_unique<FileUpload>(commandContext())),
      m_itemCommands(std::make_unique<ItemCommands>(commandContext())),
      m_trust(std::make_unique<TrustOnFirstUse>(trustFilePath(), prompts))
{
    // Parented to the Session. The page client reports into m_trace and m_lFiles, the upload
    // client into m_ftpTrace and m_lbSentFiles.
    new TransferLog(*m_ftpGet, *m_trace, *m_lFiles, this);
    new TransferLog(*m_ftpSend, *m_ftpTrace, *m_lbSentFiles, this);
    // Both clients share one trust store, so a server identity accepted on one counts for the
    // other.
    m_ftpGet->setPeerTrust(m_trust.get());
    m_ftpSend->setPeerTrust(m_trust.get());
    connect(m_setup, &SetupDocument::captionChanged, this, &Session::captionChanged);
    connect(m_setup, &SetupDocument::setupChanged, this, &Session::setupChanged);
    // The marks of a check belong to the Setup that was checked.
    connect(m_setup, &SetupDocument::setupChanged, this, [this] {
        // Without marks there is nothing for views to drop, so no signal is sent.
        if (m_serverFileChecks.isEmpty())
            return;
        m_serverFileChecks.clear();
        emit serverFilesChecked();
    });
    connect(m_setup, &SetupDocument::sortDirectionApplied, this, &Session::sortDirectionApplied);
    connect(m_setup, &SetupDocument::verifyAfterSendingChanged, this, &Session::verifyAfterSendingChanged);
    // The Setup's items still arriving keep every command waiting.
    connect(m_setup, &SetupDocument::itemsArrivingChanged, this, &Session::setBusy);
}

Session::~Session() = default;

CommandContext Session::commandContext()
{
    // The context is rebuilt on each call from the tables the Setup holds now.
    DataTable &settings = m_setup->tSettings();
    DataTable &files = m_setup->tFiles();
    return {settings,  files,     *m_trace,   *m_ftpTrace,    m_prompts, m_setup->programFolder(),
            *m_ftpGet, *m_lFiles, *m_ftpSend, *m_lbSentFiles, *m_hasher, *m_setup};
}

QString Session::trustFilePath() const
{
    // The name is appended without a separator, so programFolder() is expected to end with one.
    return programFolder() + QStringLiteral("Wrenfold.trust");
}

bool Session::closeDown()
{
    // Closing does not wait for the network: a running transfer stops, its
    // command ends with an error once it has, and the files are written
    // meanwhile.
    cancel();
    return m_setup->closeDown();
}

// --- setup commands -------------------------------------------------------

void Session::newSetup()
{
    const CommandScope command(*this);
    m_setup->newSetup();
}

void Session::openSetup()
{
    const CommandScope command(*this);
    m_setup->openSetup();
}

bool Session::saveSetup()
{
    const CommandScope command(*this);
    return m_setup->saveSetup();
}

void Session::saveSetupAs()
{
    const CommandScope command(*this);
    m_setup->saveSetupAs();
}

bool Session::createSetup(const QString &name)
{
    const CommandScope command(*this);
    return m_setup->createSetup(name);
}

bool Session::changeSettings(const QList<SettingChange> &changes)
{
    const CommandScope command(*this);
    DataTable &settings = m_setup->tSettings();
    // Edits still open in either table are posted first, so the check and the save see them.
    PostPendingEdits(settings, m_setup->tFiles());
    // Every problem is gathered and reported at once, and nothing is applied when there is any.
    if (const QStringList problems = settingChangeProblems(changes, settings); !problems.isEmpty())
        throw Error(problems.join(QLatin1Char('\n')));
    applySettingChanges(changes, settings);
    QStringList names;
    for (const SettingChange &change : changes) {
        const QString name = fields::findSetting(change.field)->name.toString();
        // Each setting is named once in the status line, in the order first changed, even when
        // several changes touch it.
        if (!names.contains(name))
            names << name;
    }
    // When the files could not be written there is no status line, and the caller gets false.
    if (!m_setup->saveFiles())
        return false;
    m_trace->addStatusLine(QStringLiteral("Settings of Setup %1 saved: %2")
                               .arg(m_setup->currentSetupName(), names.join(QStringLiteral(", "))));
    return true;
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
    // Held until getFile returns. It is null when Filename is empty, and the command then runs
    // without a lock.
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
    PostPendingEdits(m_setup->tSettings(), m_setup->tFiles());
    const QString page = m_setup->tSettings().text(setting::Filename);
    if (page.isEmpty())
        return nullptr;
    pagePathIn(programFolder(), page);
    // Clears a cancel left over from an earlier command, so it does not stop this wait at once.
    m_cancelled = false;
    return std::make_unique<PageLock>(
        programFolder(), page,
        [this](const QString &note) {
            // The first callback writes the lock's note to the status lines and emits waiting. The
            // second reports m_cancelled, which cancel() sets.
            m_trace->addStatusLine(note);
            emit waiting();
        },
        [this] { return m_cancelled; });
}

void Session::cancel()
{
    // The flag stops a wait for the page lock; the three cancels stop transfers and hashing.
    m_cancelled = true;
    m_ftpGet->cancel();
    m_ftpSend->cancel();
    m_hasher->cancel();
}

void Session::cancelByUser()
{
    // Said in the log of each client whose transfer stops; what the server
    // then holds follows there (see replaceOnServer()).
    if (!m_ftpGet->isIdle())
        m_trace->addStatusLine(kCancelledLine);
    if (!m_ftpSend->isIdle())
        m_ftpTrace->addStatusLine(kCancelledLine);
    cancel();
}

bool Session::transferRunning() const
{
    return !m_ftpGet->isIdle() || !m_ftpSend->isIdle() || m_hasher->isBusy();
}

void Session::logOff()
{
    const CommandScope command(*this);
    m_pageTransfer->logOff();
}

bool Session::publish(bool onlyWhenChanged, LineDiff *changes, bool *sent)
{
    const CommandScope command(*this);
    // Cleared first, so an early return or a throw leaves it false.
    if (sent)
        *sent = false;
    // Held from the fetch to the send: another Setup with the same Filename
    // cannot write the local page in between.
    const std::unique_ptr<PageLock> lock = lockPage();
    // Runs before the page client logs on. It may upload the missing files or throw, in which case
    // nothing is fetched.
    ensureFilesOnServer();
    // The five steps, as the window's progress strip names them.
    int number = 0;
    const auto step = [this, &number](const QString &name) {
        // number counts the calls, so each label carries its place in order: Log On is 1.
        emit stepStarted(QStringLiteral("Publish: %1 of 5, %2").arg(++number).arg(name));
    };
    step(QStringLiteral("Log On"));
    // A failed log-on returns false and leaves sent false.
    if (!m_pageTransfer->logOn())
        return false;
    PublishSteps::Plan plan;
    plan.stepStarted = step;
    plan.onlyWhenChanged = onlyWhenChanged;
    plan.notChanged = QStringLiteral("The page was not changed, so it is not sent");
    PublishSteps::Progress progress;
    try {
        PublishSteps(*m_pageTransfer, *m_trace).fetchChangeSend(plan, progress);
    } catch (...) {
        // What Change File changed is shown also when a later step failed.
        if (changes)
            *changes = std::move(progress.changes);
        throw;
    }
    step(QStringLiteral("Log Off"));
    m_pageTransfer->logOff();
    if (changes)
        *changes = std::move(progress.changes);
    if (sent)
        *sent = progress.sent;
    // True only when the page is live, which may be false even when it was sent.
    return progress.live;
}

void Session::setMissingFiles(MissingFiles policy, const QString &refusalHint)
{
    m_missingFiles = policy;
    m_missingFilesHint = refusalHint;
}

void Session::ensureFilesOnServer()
{
    // Only the files the local folder holds can be uploaded from here; an
    // item whose file is kept elsewhere is the user's own affair.
    const QDir local(m_setup->tSettings().text(setting::LocalFileDirectory));
    DataTable &files = m_setup->tFiles();
    const int fileName = files.field(item::FileName);
    const auto inLocalFolder = [&](int row) {
        const QString name = files.rowText(row, fileName).toString();
        return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
               QFileInfo(local.filePath(name)).isFile();
    };
    bool any = false;
    // Stops at the first row not flagged Full whose file the local folder holds. Rows flagged Full
    // are never looked for on the server.
    for (int row = 0; row < files.rowCount() && !any; ++row)
        any = !files.rowValue(row, files.field(item::Full)).toBool() && inLocalFolder(row);
    if (!any)
        return;
    if (m_missingFiles == MissingFiles::PublishAnyway) {
        m_trace->addStatusLine(QStringLiteral("The items' files are not looked for on the server: publishing anyway"));
        return;
    }
    // The same filter limits the server check to those rows.
    const std::optional<QList<ServerFileCheck>> checks = ServerFiles(commandContext()).check(inLocalFolder);
    if (!checks)
        throw Error(QStringLiteral("Not published: the upload folder could not be looked at for the items' files"));
    const QStringList missing = missingFiles(*checks);
    if (missing.isEmpty())
        return;
    // For example, one file reads "the missing file" and three read "the 3 missing files".
    const QString count = missing.size() == 1 ? QStringLiteral("the missing file")
                                              : QStringLiteral("the %1 missing files").arg(missing.size());
    // Upload sends without asking, Ask lets the user decide, and any other policy reaching here
    // refuses.
    bool upload = m_missingFiles == MissingFiles::Upload;
    if (m_missingFiles == MissingFiles::Ask) {
        // Yes sends files to the server: No is the default.
        upload = m_prompts.message(
                     MessageIcon::Question,
                     QStringLiteral("Upload %1 now, then publish?\n\n%2").arg(count, missing.join(QLatin1Char('\n'))),
                     MessageButtons::YesNo, Answer::No) == Answer::Yes;
    }
    if (!upload) {
        QString refusal =
            QStringLiteral("Not published: the page would link to %1 not on the server: %2")
                .arg(missing.size() == 1 ? QStringLiteral("a file") : QStringLiteral("%1 files").arg(missing.size()),
                     missing.join(QStringLiteral(", ")));
        // The hint is added only under Refuse.
        if (m_missingFiles == MissingFiles::Refuse && !m_missingFilesHint.isEmpty())
            refusal += QStringLiteral(" (") + m_missingFilesHint + QLatin1Char(')');
        throw Error(refusal);
    }
    if (!m_fileUpload->logOn())
        throw Error(QStringLiteral("Not published: %1 could not be uploaded").arg(count));
    try {
        m_fileUpload->sendFiles(missing);
    } catch (...) {
        // Logs off before the failure passes on, so the upload client is not left connected.
        logOffAfterFailure(*m_trace, [this] { m_fileUpload->logOff(); });
        throw;
    }
    m_fileUpload->logOff();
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
    // Opens no CommandScope, so it still answers while a command runs.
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

std::optional<QList<ServerFileCheck>> Session::checkFilesOnServer()
{
    const CommandScope command(*this);
    PostPendingEdits(m_setup->tSettings(), m_setup->tFiles());
    std::optional<QList<ServerFileCheck>> checks = ServerFiles(commandContext()).check();
    if (checks) {
        // Marks are kept only for a check that succeeded; a failed one leaves the earlier marks.
        m_serverFileChecks = *checks;
        emit serverFilesChecked();
    }
    return checks;
}

LinkChecks Session::checkLinksOnTheirSites()
{
    const CommandScope command(*this);
    PostPendingEdits(m_setup->tSettings(), m_setup->tFiles());
    LinkChecks links = checkLinks(m_setup->tFiles());
    reportLinks(links, *m_trace);
    return links;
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
    // A dry run only reads the local page and merges in memory, so it takes no lock.
    const std::unique_ptr<PageLock> lock = request.dryRun ? nullptr : lockPage();
    Release release(commandContext(), *m_itemCommands, *m_fileUpload, *m_pageTransfer);
    // Calls m_setup->saveFiles() directly: Session::saveSetup would open a second CommandScope,
    // find the Session busy and throw.
    return release.run(request, report, [this] { return m_setup->saveFiles(); });
}

// --- page, logs, order ----------------------------------------------------

std::optional<LineDiff> Session::changeFile()
{
    const CommandScope command(*this);
    const std::unique_ptr<PageLock> lock = lockPage();
    return PublishSteps(*m_pageTransfer, *m_trace).changeFile();
}

void Session::generate(const LinkListSink &sink)
{
    const CommandScope command(*this);
    writeLinkList(LinkListSettings::fromTable(m_setup->tSettings()), m_setup->tFiles(), sink);
}

QStringList Session::settingsLines()
{
    const CommandScope command(*this);
    QStringList lines;
    for (const FieldDef &field : settingsFields()) {
        // The password is always shown as eight asterisks, whatever its length, even when empty.
        const bool secret = field.name == setting::FTPPassword;
        lines << field.name + QLatin1Char('=') +
                     (secret ? QStringLiteral("********") : m_setup->tSettings().text(field.name));
    }
    return lines;
}

QString Session::pageText() const
{
    // Opens no CommandScope; it only reads the local page.
    return readPageText(pagePathIn(programFolder(), m_setup->tSettings().text(setting::Filename)));
}

PageDifference Session::diffPage()
{
    const CommandScope command(*this);
    PostPendingEdits(m_setup->tSettings(), m_setup->tFiles());
    const QString page = m_setup->tSettings().text(setting::Filename);
    // The marker lines of a preview are no steps of the session.
    SessionLog quiet;
    MergedPage merged =
        mergeLinkList(pagePathIn(programFolder(), page), m_setup->tSettings(), m_setup->tFiles(), quiet);
    return {std::move(merged.changes), page, page + QStringLiteral(" (after Change File)")};
}

QString Session::saveLog(const SessionLog &log)
{
    const CommandScope command(*this);
    // The log is written into the program folder, and the path returned is that file's.
    saveStatusLog(programFolder(), log, m_setup->now());
    return programFolder() + QLatin1String(kStatusLogFileName);
}

bool Session::printLog(const SessionLog &log)
{
    // Opens no CommandScope, so printing works while a command runs.
    return m_prompts.printLog(log.lines(), m_setup->now());
}

void Session::openHelp()
{
    openUserGuide(m_prompts, QCoreApplication::applicationDirPath());
}

void Session::setSortDescending(bool descending)
{
    const CommandScope command(*this);
    m_setup->setSortDescending(descending);
}

} // namespace wf
