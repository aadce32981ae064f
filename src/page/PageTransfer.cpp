#include "page/PageTransfer.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "base/Task.h"
#include "base/UserPrompts.h"
#include "command/CommandContext.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"
#include "net/HttpFetch.h"
#include "net/ServerReplace.h"
#include "net/TransferMeter.h"
#include "page/PageMerge.h"
#include "page/PageRecord.h"
#include "page/PageVerify.h"
#include "page/ReleaseFeed.h"
#include "page/ServerLeftovers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringListModel>
#include <QTemporaryDir>

#include <memory>

namespace wf {

namespace {

QString whenFetched(const PageBackup &backup)
{
    return backup.fetched.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The page's backups settled (PageBackups::settle()) on a thread of their
// own from the moment the object is made, beside the checks and the upload
// of a send; problems() waits for them. Without a thread of its own they
// are settled by problems(). The destructor waits for the settling.
class SettlingBackups
{
public:
    SettlingBackups(const PageBackups &backups, const QString &page) : m_backups(backups), m_page(page)
    {
        try {
            m_task = std::make_unique<Task>([this] { m_problems = m_backups.settle(m_page); });
        } catch (const Error &) {
        }
    }
    QList<PageBackups::Problem> problems()
    {
        if (m_task) {
            // What the settling threw is thrown here.
            const std::unique_ptr<Task> task = std::move(m_task);
            task->wait();
        } else if (!m_settled) {
            m_problems = m_backups.settle(m_page);
        }
        m_settled = true;
        return m_problems;
    }

private:
    const PageBackups m_backups;
    const QString m_page;
    QList<PageBackups::Problem> m_problems;
    bool m_settled = false;
    std::unique_ptr<Task> m_task;
};

} // namespace

bool PageTransfer::logOn()
{
    if (!logOnAndList(m_context, m_context.ftpGet, m_context.tSettings.text(setting::FileServerDir), m_context.lFiles))
        return false;
    tidyServerFolder();
    return true;
}

// A send of the page that was interrupted may have left it missing, or left
// its temporary copies beside it; both are put right before anything else
// happens to the page (a page in a folder below is put back too, see
// tidyAfterInterruptedSends()). Log On stands either way: a page that cannot
// be put back is reported as a warning.
void PageTransfer::tidyServerFolder()
{
    const QString page = m_context.tSettings.text(setting::Filename);
    if (page.isEmpty())
        return;
    FtpClient &ftp = m_context.ftpGet;
    SessionLog &log = m_context.lTrace;
    // The release feed is sent beside the page the same way.
    QStringList names{page};
    const QString feed = m_context.tSettings.text(setting::FeedFile);
    if (!feed.isEmpty() && feedNameProblem(feed, page).isEmpty())
        names << feed;
    for (const QString &name : std::as_const(names)) {
        try {
            if (tidyAfterInterruptedSends(ftp, name, m_context.lFiles.stringList(), m_context.host.now(), log))
                relist(ftp, m_context.lFiles);
        } catch (const Error &e) {
            log.addStatusLine(QStringLiteral("Warning: ") + e.message());
            warn(m_context.prompts, e.message());
        }
    }
}

void PageTransfer::getFile()
{
    DataTable &settings = m_context.tSettings;
    PostPendingEdits(settings, m_context.tFiles);
    const QString page = settings.text(setting::Filename);
    QString fetched; // the summary line of the page's download
    if (!page.isEmpty()) {
        FtpClient &ftp = m_context.ftpGet;
        // The size and time the server tells just before it sends the page:
        // a change after them shows as a change at Send File.
        const QString local = pagePathIn(m_context.programFolder, page);
        // A page in a subfolder ("pages/index.html") lands in that subfolder
        // of the Wrenfold folder, made when it is missing (pagePathIn() has
        // refused a link among the folders that are there).
        if (const QString folder = QFileInfo(local).absolutePath(); !QDir().mkpath(folder))
            throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        // The backup is written as the page arrives, and its SHA-256 taken,
        // so that neither reads the page again. A backup that cannot be
        // made is reported once the page is here, as one made after it was.
        // One an earlier Get File left unsynced is settled first, so that
        // they do not pile up.
        if (const QString problems = settleBackups(page); !problems.isEmpty())
            warn(m_context.prompts, problems);
        QString backupError;
        std::unique_ptr<PageBackups::Pending> backup = beginBackup(page, backupError);
        DownloadSide side;
        side.hash = true;
        side.copy = backup ? backup->file() : nullptr;
        side.copyPath = backup ? backup->path() : QString();
        QElapsedTimer clock;
        clock.start();
        const RemoteFileInfo info = ftp.download(page, local, &side);
        fetched = QStringLiteral("INFO: Fetched %1: %2 in %3")
                      .arg(page, readableSize(QFileInfo(local).size()), readableElapsed(clock.elapsed()));
        finishBackup(backup.get(), backup ? side.copyError : backupError, side.sha256);
        keepRecord([&](const PageRecord &record) {
            record.fetched(info, side.sha256.isEmpty() ? sha256OfFile(local) : side.sha256);
        });
    }
    if (settings.yesNo(setting::FileOnServer))
        fetchItemsFile();
    relist(m_context.ftpGet, m_context.lFiles);
    m_context.lTrace.addStatusLine(QStringLiteral("Finished download"));
    if (!fetched.isEmpty())
        m_context.lTrace.addStatusLine(fetched);
}

// Merging the list into a page another Setup with the same Filename wrote
// would give this Setup's list to that Setup's page, which a send would
// then take to this Setup's server.
std::optional<MergedPage> PageTransfer::changeFile()
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    if (const std::optional<PageRecord::Doubt> doubt = record().otherSetupDoubt(QStringLiteral("Change"))) {
        m_context.lTrace.addStatusLine(doubt->reason);
        if (!goAhead(doubt->question, QStringLiteral("Not changed: the local page stays as it is")))
            return std::nullopt;
    }
    const QString feed = feedName();
    MergedPage merged = ChangeFile(m_context.programFolder, m_context.tSettings, m_context.tFiles, m_context.lTrace);
    if (!feed.isEmpty() && m_context.tSettings.yesNo(setting::FeedLinkInHead)) {
        const std::optional<QString> added = linkFeedInHead(feed);
        // A page whose list stayed as it was has changed all the same: a
        // Publish that sends only changed pages sends it.
        if (added && merged.changes.isEmpty())
            merged.changes = LineDiff::compare(QStringList(), QStringList{*added});
    }
    keepRecord([](const PageRecord &record) { record.wrote(); });
    if (!feed.isEmpty())
        writeFeed(feed);
    return merged;
}

// A backup that cannot be written is reported and Get File goes on: the
// page itself is fetched all the same.
std::unique_ptr<PageBackups::Pending> PageTransfer::beginBackup(const QString &page, QString &error)
{
    try {
        return backupsOfSetup().begin(page, m_context.host.now());
    } catch (const Error &e) {
        error = e.message();
        return nullptr;
    }
}

void PageTransfer::finishBackup(PageBackups::Pending *backup, const QString &error, const QByteArray &sha256)
{
    if (!error.isEmpty()) {
        backupFailed(error);
        return;
    }
    if (!backup)
        return;
    try {
        const QString path = backupsOfSetup().finish(*backup, sha256);
        m_context.lTrace.addStatusLine(QStringLiteral("Backup kept as ") +
                                       QDir(m_context.programFolder).relativeFilePath(path));
    } catch (const Error &e) {
        backupFailed(e.message());
    }
}

void PageTransfer::backupFailed(const QString &reason)
{
    m_context.host.noteFailedWrite();
    warn(m_context.prompts, QStringLiteral("No backup of the page could be kept: ") + reason);
}

QString PageTransfer::settleBackups(const QString &page)
{
    return reportSettled(backupsOfSetup().settle(page));
}

QString PageTransfer::reportSettled(const QList<PageBackups::Problem> &problems)
{
    QStringList messages;
    for (const PageBackups::Problem &problem : problems) {
        if (problem.failed)
            m_context.host.noteFailedWrite();
        m_context.lTrace.addStatusLine(QStringLiteral("Warning: ") + problem.message);
        messages.append(problem.message);
    }
    return messages.join(QLatin1Char('\n'));
}

PageBackups PageTransfer::backupsOfSetup() const
{
    return PageBackups(m_context.programFolder, m_context.host.currentSetupName());
}

PageRecord PageTransfer::record() const
{
    return PageRecord(m_context.programFolder, m_context.host.currentSetupName(),
                      m_context.tSettings.text(setting::Filename));
}

// What was fetched, written or sent, for the checks of any later send. A
// record that cannot be written is reported: the next send then asks.
void PageTransfer::keepRecord(const std::function<void(const PageRecord &)> &write)
{
    try {
        write(record());
    } catch (const Error &e) {
        recordFailed(e.message());
    }
}

void PageTransfer::recordFailed(const QString &reason)
{
    m_context.host.noteFailedWrite();
    warn(m_context.prompts, QStringLiteral("The record of the page on the server could not be kept (%1); the "
                                           "next send asks before it replaces the page")
                                .arg(reason));
}

void PageTransfer::fetchItemsFile()
{
    // The server's copy is read before it replaces anything: a copy that
    // cannot be read leaves the local items file and the item list as they
    // were, and the error is shown.
    const QString name = m_context.host.currentSetupName();
    const QString local = m_context.host.itemsFilePath(name);
    const QString fetched = local + QStringLiteral(".download");
    m_context.ftpGet.download(name + QStringLiteral(".wfi"), fetched);
    std::unique_ptr<DataTable> items(newItemsTable());
    items->setSortDescending(m_context.tFiles.sortDescending());
    try {
        LoadItemsFile(fetched, *items);
    } catch (...) {
        QFile::remove(fetched);
        throw;
    }
    // The local file is replaced by the atomic writer, so it is never gone:
    // either the old copy or the fetched one stands there.
    QFile copy;
    const bool opened = openRegularFile(copy, fetched).isEmpty();
    const QByteArray bytes = opened ? copy.readAll() : QByteArray();
    const bool read = opened && copy.error() == QFileDevice::NoError;
    copy.close();
    QFile::remove(fetched);
    if (!read)
        throw Error(QStringLiteral("Cannot replace the items file %1").arg(local));
    try {
        saveWholeFile(local, bytes);
    } catch (const Error &e) {
        throw Error(
            QStringLiteral("Cannot replace the items file %1: %2").arg(QDir::toNativeSeparators(local), e.message()));
    }
    m_context.host.itemsFileTaken();
    m_context.tFiles.takeRowsFrom(*items);
    m_context.host.noteItemsMatchFile();
}

bool PageTransfer::sendFile(bool *pageSent)
{
    if (pageSent)
        *pageSent = false;
    // Checked before the questions and the writing of the items file:
    // answering them for nothing is no help.
    if (!m_context.ftpGet.isLoggedOn())
        throw Error(QStringLiteral("Not logged on: Log On before sending the page"));
    DataTable &settings = m_context.tSettings;
    const QString name = m_context.host.currentSetupName();
    // The page carries the list of these items; when another program changed
    // the items file meanwhile and it is kept, nothing is sent. Nor when the
    // items file cannot be written: the server would get a page whose items
    // are kept nowhere (and with FileOnServer the old items file).
    bool written = false;
    if (!m_context.host.saveItemsFile(&written)) {
        m_context.lTrace.addStatusLine(QStringLiteral("Not sent: the page on the server stays as it is"));
        return false;
    }
    if (!written) {
        m_context.lTrace.addStatusLine(
            QStringLiteral("Not sent: the items file could not be saved, so the page on the server stays as it is"));
        return false;
    }
    PostPendingEdits(settings, m_context.tFiles);
    const QString page = settings.text(setting::Filename);
    // A feed name that cannot be is refused before the page is sent.
    const QString feed = page.isEmpty() ? QString() : feedName();
    QString sent; // the summary line of the page's sending
    if (!page.isEmpty() && !sendPage(page, sent))
        return false;
    if (pageSent)
        *pageSent = !page.isEmpty();
    if (!feed.isEmpty())
        sendFeed(feed);
    if (settings.yesNo(setting::FileOnServer))
        replaceOnServer(m_context.ftpGet, m_context.host.itemsFilePath(name), name + QStringLiteral(".wfi"),
                        m_context.lTrace);
    relist(m_context.ftpGet, m_context.lFiles);
    m_context.lTrace.addStatusLine(QStringLiteral("Finished upload"));
    if (!sent.isEmpty())
        m_context.lTrace.addStatusLine(sent);
    return page.isEmpty() || verifyIfAsked();
}

void PageTransfer::logOff()
{
    m_context.ftpGet.logOff();
}

void PageTransfer::testPage()
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    const QString url = m_context.tSettings.text(setting::URL);
    if (url.trimmed().isEmpty())
        return;
    if (!m_context.prompts.openUrl(url))
        throw Error(QStringLiteral("The Preview URL %1 could not be opened: the system found no program to open it. "
                                   "Check the address on the Settings tab, or open the page in your web browser.")
                        .arg(url));
}

bool PageTransfer::sendPage(const QString &page, QString &summary)
{
    // The page's SHA-256, for the record of what the server then holds, is
    // taken on a thread of its own while the markers are checked and the
    // page is sent, so that it does not hold the sending back.
    FileHashAhead hash(pagePathIn(m_context.programFolder, page));
    if (!confirmMarkers(page) || !confirmReplace())
        return false;
    // The backups Get File left for the system to write out are synced and
    // named (see confirmBackupsKept()) while the page is sent: the page on
    // the server is replaced only by the rename at the end, which waits for
    // them.
    SettlingBackups settling(backupsOfSetup(), page);
    bool asked = false;
    QElapsedTimer clock;
    clock.start();
    std::optional<RemoteFileInfo> sent;
    try {
        sent = replacePage(page, hash, [&] {
            asked = true;
            return confirmSettled(settling.problems());
        });
    } catch (const Error &) {
        // What the settling found is reported all the same: a backup found
        // lost has been deleted.
        if (!asked) {
            try {
                reportSettled(settling.problems());
            } catch (const Error &) {
            }
        }
        throw;
    }
    if (!sent)
        return false;
    // replaceOnServer() has looked at the page in place: it is the copy sent.
    summary = QStringLiteral("INFO: Sent %1: %2 in %3; the live page is the new one")
                  .arg(page, readableSize(sent->size), readableElapsed(clock.elapsed()));
    return true;
}

std::optional<RemoteFileInfo> PageTransfer::replacePage(const QString &page, FileHashAhead &hash,
                                                        const std::function<bool()> &mayRename)
{
    const QString local = pagePathIn(m_context.programFolder, page);
    // The page on the server is now the one sent, as the server tells of it.
    const std::optional<RemoteFileInfo> sent =
        replaceOnServer(m_context.ftpGet, local, page, m_context.lTrace, &hash, QByteArray(), mayRename);
    if (!sent)
        return sent;
    // The hash is finished while the server renames the copy. A page that
    // changed before it was hashed whole leaves no record: the next send asks.
    QByteArray sha256;
    try {
        sha256 = hash.result();
    } catch (const Error &e) {
        recordFailed(e.message());
        return sent;
    }
    keepRecord([&](const PageRecord &record) { record.sent(*sent, sha256); });
    return sent;
}

// A page without its marker lines (an empty file, a page saved over by
// mistake) would replace the live page with one that has no list at all.
bool PageTransfer::confirmMarkers(const QString &page)
{
    const DataTable &settings = m_context.tSettings;
    if (holdsListMarkers(pagePathIn(m_context.programFolder, page), settings.text(setting::StartTag),
                         settings.text(setting::EndTag)))
        return true;
    m_context.lTrace.addStatusLine(QStringLiteral("The page holds no list markers"));
    return sendAnyway(QStringLiteral("The page holds no list markers. Send it anyway?"));
}

bool PageTransfer::goAhead(const QString &question, const QString &refused)
{
    if (m_context.host.sendEvenIfChanged())
        return true;
    if (m_context.prompts.message(MessageIcon::Warning, question, MessageButtons::YesNo, Answer::No) == Answer::Yes)
        return true;
    m_context.lTrace.addStatusLine(refused);
    return false;
}

bool PageTransfer::sendAnyway(const QString &question)
{
    return goAhead(question, QStringLiteral("Not sent: the page on the server stays as it is"));
}

// The one question before the live page is replaced (see PageRecord): the
// local page must be what this Setup last wrote there, and the page on the
// server what it last fetched or sent. Each doubt is logged and asked about.
bool PageTransfer::confirmReplace()
{
    const QList<PageRecord::Doubt> doubts = record().mayReplace(m_context.ftpGet, m_context.lTrace);
    for (const PageRecord::Doubt &doubt : doubts)
        m_context.lTrace.addStatusLine(doubt.reason);
    for (const PageRecord::Doubt &doubt : doubts) {
        if (!sendAnyway(doubt.question))
            return false;
    }
    return true;
}

bool PageTransfer::confirm(const PageRecord::Doubt &doubt)
{
    m_context.lTrace.addStatusLine(doubt.reason);
    return sendAnyway(doubt.question);
}

// Once the page on the server is replaced, the backup of what it held may be
// the only copy left: the backups Get File left for the system to write out
// are synced before. When one was lost, or cannot be synced, the user
// decides.
bool PageTransfer::confirmBackupsKept(const QString &page)
{
    return confirmSettled(backupsOfSetup().settle(page));
}

bool PageTransfer::confirmSettled(const QList<PageBackups::Problem> &problems)
{
    const QString text = reportSettled(problems);
    return text.isEmpty() || sendAnyway(text + QStringLiteral(". Send anyway?"));
}

QString PageTransfer::feedName() const
{
    const QString feed = m_context.tSettings.text(setting::FeedFile);
    if (feed.isEmpty())
        return feed;
    if (const QString problem = feedNameProblem(feed, m_context.tSettings.text(setting::Filename)); !problem.isEmpty())
        throw Error(problem);
    return feed;
}

// The title a feed reader lists the feed under: FeedTitle, else the
// Setup's name.
static QString feedTitleOf(const CommandContext &context)
{
    const QString title = context.tSettings.text(setting::FeedTitle);
    return title.isEmpty() ? context.host.currentSetupName() : title;
}

std::optional<QString> PageTransfer::linkFeedInHead(const QString &feed)
{
    const QString page = m_context.tSettings.text(setting::Filename);
    const QString path = pagePathIn(m_context.programFolder, page);
    QFile file;
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), problem));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    file.close();
    // The address of the feed from the page: both stand in one folder.
    const QString href = QDir(QFileInfo(page).path()).relativeFilePath(feed);
    switch (addFeedLink(bytes, feedTitleOf(m_context), href)) {
    case FeedLink::Present:
        return std::nullopt;
    case FeedLink::NoHead:
        m_context.lTrace.addStatusLine(
            QStringLiteral("The page has no <head>: no link to the feed %1 was added to it").arg(feed));
        return std::nullopt;
    case FeedLink::Added:
        break;
    }
    try {
        saveWholeFile(path, bytes);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    m_context.lTrace.addStatusLine(QStringLiteral("The page's head now links to the feed %1").arg(feed));
    return QStringLiteral("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"%1\" />").arg(href);
}

void PageTransfer::writeFeed(const QString &feed)
{
    const DataTable &settings = m_context.tSettings;
    ReleaseFeedSettings about;
    about.title = feedTitleOf(m_context);
    about.pageUrl = settings.text(setting::PublicURL);
    about.linkPrefix = settings.text(setting::FileURLPrefix);
    about.locale = QLocale::system();
    const QByteArray bytes = writeReleaseFeed(m_context.tFiles, about);
    const QString path = pagePathIn(m_context.programFolder, feed);
    // The same items give the same bytes: a feed that carries them already
    // is left as it is.
    QFile old;
    if (openRegularFile(old, path).isEmpty() && old.size() == bytes.size() && old.readAll() == bytes) {
        m_context.lTrace.addStatusLine(QStringLiteral("The feed %1 carries the items already").arg(feed));
        return;
    }
    old.close();
    try {
        if (const QString folder = QFileInfo(path).absolutePath(); !QDir().mkpath(folder))
            throw Error(QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
        saveWholeFile(path, bytes);
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    m_context.lTrace.addStatusLine(QStringLiteral("Feed written: %1").arg(feed));
}

void PageTransfer::sendFeed(const QString &feed)
{
    try {
        const QString local = pagePathIn(m_context.programFolder, feed);
        if (!entryExists(local))
            throw Error(QStringLiteral("there is no local feed %1: Change File writes it").arg(feed));
        replaceOnServer(m_context.ftpGet, local, feed, m_context.lTrace);
    } catch (const Error &e) {
        const QString problem = QStringLiteral("The page is sent, the feed %1 is not: %2").arg(feed, e.message());
        m_context.lTrace.addStatusLine(QStringLiteral("Warning: ") + problem);
        throw Error(problem);
    }
    m_context.lTrace.addStatusLine(QStringLiteral("Feed sent: %1").arg(feed));
}

bool PageTransfer::verifyIfAsked()
{
    return !m_context.host.verifyAfterSending() || verifyPage();
}

bool PageTransfer::verifyPage()
{
    DataTable &settings = m_context.tSettings;
    const QString url = settings.text(setting::URL);
    QString problem;
    if (url.trimmed().isEmpty()) {
        problem = QStringLiteral("Not verified: the Setup has no URL");
    } else {
        const QString address = httpAddressOf(url);
        try {
            const QString local = pagePathIn(m_context.programFolder, settings.text(setting::Filename));
            const PageLines sent = readPageFile(local);
            // The page served may differ from the one sent, but not by much:
            // an answer that runs on is cut at four times its size (and a
            // megabyte more).
            const qint64 bound = 4 * QFileInfo(local).size() + (1 << 20);
            const PageLines served = pageOf(httpFetch(url, bound));
            const QString difference =
                listDifference(sent, served, settings.text(setting::StartTag), settings.text(setting::EndTag));
            if (difference.isEmpty()) {
                m_context.lTrace.addStatusLine(
                    QStringLiteral("Verified: the page at %1 carries the new list").arg(address));
                return true;
            }
            problem = QStringLiteral("The page at %1 does not carry the new list: %2").arg(address, difference);
        } catch (const Error &e) {
            problem = QStringLiteral("Not verified: ") + e.message();
        }
    }
    m_context.lTrace.addStatusLine(QStringLiteral("Warning: ") + problem);
    warn(m_context.prompts, problem);
    return false;
}

QList<PageBackup> PageTransfer::backups()
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    const QString page = m_context.tSettings.text(setting::Filename);
    pagePathIn(m_context.programFolder, page); // a Filename that leads out has no backups here
    return backupsOfSetup().list(page);
}

void PageTransfer::requireLoggedOnToRestore()
{
    if (!m_context.ftpGet.isLoggedOn())
        throw Error(QStringLiteral("Not logged on: Log On before restoring a page"));
}

bool PageTransfer::restorePage()
{
    const QList<PageBackup> list = backups();
    const QString page = m_context.tSettings.text(setting::Filename);
    UserPrompts &prompts = m_context.prompts;
    if (list.isEmpty()) {
        prompts.message(
            MessageIcon::Information,
            QStringLiteral("There is no backup of %1 yet: Get File keeps one each time it fetches the page.").arg(page),
            MessageButtons::Ok);
        return false;
    }
    // What can fail is checked before the questions: answering them for
    // nothing is no help.
    requireLoggedOnToRestore();
    RowChoice choice;
    choice.title = QStringLiteral("Restore Previous Page");
    choice.text = QStringLiteral("The copies of %1 that Get File kept, newest first. The one you choose replaces "
                                 "the local page and is sent to the server.")
                      .arg(page);
    choice.columns = QStringList{QStringLiteral("Fetched"), QStringLiteral("Size")};
    for (const PageBackup &backup : list)
        choice.rows.append({whenFetched(backup), QStringLiteral("%1 Bytes").arg(backup.size)});
    const int chosen = prompts.chooseRow(choice);
    if (chosen < 0 || chosen >= list.size())
        return false;
    const PageBackup &backup = list.at(chosen);
    refuseNonRegular(backup.path);
    const Answer answer = prompts.message(
        MessageIcon::Question,
        QStringLiteral("Replace the local page %1 with the copy fetched on %2 and send it to the server?")
            .arg(page, whenFetched(backup)),
        MessageButtons::YesNo, Answer::No);
    return answer == Answer::Yes && restore(backup);
}

bool PageTransfer::restoreBackup(int number)
{
    return restoreBackup(QString::number(number));
}

bool PageTransfer::restoreBackup(const QString &which)
{
    return restore(findBackup(which));
}

PageBackup PageTransfer::findBackup(const QString &which)
{
    const QList<PageBackup> list = backups();
    const QString page = m_context.tSettings.text(setting::Filename);
    if (list.isEmpty())
        throw Error(QStringLiteral("There is no backup of %1").arg(page));
    bool isNumber = false;
    if (const int number = which.toInt(&isNumber); isNumber && !which.startsWith(QLatin1Char('+'))) {
        if (number < 1 || number > list.size())
            throw Error(QStringLiteral("There is no backup %1 of %2: there are %3, numbered from 1 (the newest)")
                            .arg(number)
                            .arg(page)
                            .arg(list.size()));
        return list.at(number - 1);
    }
    if (which.startsWith(QLatin1Char('#'))) {
        const qint64 sequence = which.mid(1).toLongLong(&isNumber);
        for (const PageBackup &backup : list) {
            if (isNumber && sequence > 0 && backup.sequence == sequence)
                return backup;
        }
        throw Error(QStringLiteral("There is no backup %1 of %2 (restore lists the backups kept)").arg(which, page));
    }
    for (const PageBackup &backup : list) {
        if (QFileInfo(backup.path).fileName() == which ||
            QFileInfo(PageBackups::syncedPath(backup)).fileName() == which)
            return backup;
    }
    throw Error(QStringLiteral("There is no backup named %1 of %2 (restore lists the backups kept)").arg(which, page));
}

bool PageTransfer::restore(const PageBackup &backup)
{
    // All checked first, so that the local page is not replaced for nothing.
    requireLoggedOnToRestore();
    const QString page = m_context.tSettings.text(setting::Filename);
    const QString local = pagePathIn(m_context.programFolder, page);
    // A backup that is a link would publish whatever it points to; one that
    // is a named pipe would hold the restore up for ever.
    refuseNonRegular(backup.path);
    // One that is not yet synced is read again when the system has
    // restarted since it was written: it may not hold all it was given.
    if (const std::optional<PageBackups::Problem> problem = backupsOfSetup().check(backup))
        throw Error(problem->message);
    // A copy kept before backups named their Setup may be another Setup's
    // page; the local page may hold another Setup's work; and the page on
    // the server may have changed since it was fetched.
    if (backup.sequence == 0) {
        const QString reason = QStringLiteral("The copy fetched on %1 was kept before backups named their Setup, so it "
                                              "may be the page of another Setup with the Filename %2")
                                   .arg(whenFetched(backup), page);
        if (!confirm({reason, reason + QStringLiteral(". Restore it anyway?")}))
            return false;
    }
    const PageRecord pageRecord = record();
    if (const std::optional<PageRecord::Doubt> doubt = pageRecord.localDoubt(QStringLiteral("Replace"));
        doubt && !confirm(*doubt))
        return false;
    if (const std::optional<PageRecord::Doubt> doubt = pageRecord.serverDoubt(m_context.ftpGet, m_context.lTrace);
        doubt && !confirm(*doubt))
        return false;
    if (!confirmBackupsKept(page))
        return false;
    // The chosen backup may have been synced just now, and named anew.
    const QString source = entryExists(backup.path) ? backup.path : PageBackups::syncedPath(backup);
    refuseNonRegular(source);
    // Copied file to file, so that a page of any size is restored without
    // being held in memory.
    try {
        copyWholeFile(source, local);
    } catch (const SourceError &e) {
        throw Error(QStringLiteral("Cannot open file %1: %2").arg(QDir::toNativeSeparators(source), e.reason()));
    } catch (const CopyError &e) {
        // With the system's reason: a full disk, a folder that is read-only.
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(local), e.reason()));
    }
    keepRecord([](const PageRecord &record) { record.wrote(); });
    m_context.lTrace.addStatusLine(
        QStringLiteral("Local page %1 restored from the copy fetched on %2").arg(page, whenFetched(backup)));
    FileHashAhead hash(local);
    replacePage(page, hash);
    relist(m_context.ftpGet, m_context.lFiles);
    m_context.lTrace.addStatusLine(QStringLiteral("Finished restore"));
    return verifyIfAsked();
}

bool PageTransfer::checkPage(PageDifference &difference)
{
    DataTable &settings = m_context.tSettings;
    PostPendingEdits(settings, m_context.tFiles);
    const QString page = settings.text(setting::Filename);
    if (page.isEmpty())
        throw Error(QStringLiteral("The Setup names no page (Filename is empty)"));
    // The same Filename as every other command takes, though no local file is read.
    if (const QString problem = pageNameProblem(page); !problem.isEmpty())
        throw Error(problem);
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Cannot create a temporary folder: ") + folder.errorString());
    const QString fetched = folder.filePath(QStringLiteral("page"));
    m_context.ftpGet.download(page, fetched);
    // The marker lines of a check are no steps of the session.
    SessionLog quiet;
    difference.changes = mergeLinkList(fetched, settings, m_context.tFiles, quiet).changes;
    difference.beforeName = page + QStringLiteral(" (on the server)");
    difference.afterName = page + QStringLiteral(" (with the list)");
    const LineDiff &changes = difference.changes;
    m_context.lTrace.addStatusLine(changes.isEmpty()
                                       ? QStringLiteral("The page on the server carries the list")
                                       : QStringLiteral("The page on the server does not carry the list: ") +
                                             changes.summary() + QStringLiteral(" by Change File"));
    return changes.isEmpty();
}

} // namespace wf
