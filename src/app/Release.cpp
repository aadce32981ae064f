#include "app/Release.h"

#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/SetupDefaults.h"
#include "page/LinkList.h"
#include "page/PageMerge.h"
#include "page/PageTransfer.h"
#include "page/PublishSteps.h"
#include "upload/FileUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace wf {

namespace {

// A copy of every row of `files`, to put back when the page was not sent.
std::unique_ptr<DataTable> copyOfRows(DataTable &files)
{
    std::unique_ptr<DataTable> copy(newItemsTable());
    copy->setSortDescending(files.sortDescending());
    const int current = files.currentRow();
    copy->beginUpdate();
    for (int row = 0; row < files.rowCount(); ++row) {
        files.setCurrentRow(row);
        copy->insertCopyOfRowInForce(files);
    }
    copy->endUpdate();
    if (current >= 0) {
        files.setCurrentRow(current);
        copy->setCurrentRow(current);
    }
    return copy;
}

// The items file as it stands, to put back when the page was not sent.
struct FileSnapshot
{
    QString path;
    bool existed = false;
    QByteArray bytes;

    static FileSnapshot of(const QString &path)
    {
        FileSnapshot snapshot;
        snapshot.path = path;
        snapshot.existed = entryExists(path);
        if (snapshot.existed) {
            refuseLink(path);
            QFile file;
            if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
                throw Error(
                    QStringLiteral("Cannot read the items file %1: %2").arg(QDir::toNativeSeparators(path), problem));
            snapshot.bytes = file.readAll();
        }
        return snapshot;
    }

    void putBack() const
    {
        refuseNonRegular(path);
        if (existed)
            saveWholeFile(path, bytes);
        else if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Error(QStringLiteral("Cannot remove the items file %1").arg(QDir::toNativeSeparators(path)));
    }
};

QString joined(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

// Updates the item in `row` of `files` with what `item` takes from its file
// and with the values `request` gives, and returns the item as it then
// stands.
FileItem updateRow(DataTable &files, int row, const FileItem &item, const ReleaseRequest &request)
{
    files.setCurrentRow(row);
    files.edit();
    files.setText(item::Size, item.size);
    files.setText(item::Date, item.date);
    files.setText(item::Checksum, item.checksum);
    if (request.title)
        files.setText(item::Title, item.title);
    if (request.version)
        files.setText(item::Version, item.version);
    if (request.notes)
        files.setText(item::Notes, item.notes);
    if (request.section)
        files.setText(item::Section, item.section);
    files.post();
    FileItem now = item;
    now.title = files.text(item::Title);
    now.version = files.text(item::Version);
    now.notes = files.text(item::Notes);
    now.section = files.text(item::Section);
    return now;
}

} // namespace

QStringList Release::resolvePaths(const QStringList &files) const
{
    const QDir local(m_context.tSettings.text(setting::LocalFileDirectory));
    QStringList paths;
    for (const QString &file : files) {
        const bool bare = !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\'));
        if (bare && !local.path().isEmpty() && QFileInfo::exists(local.filePath(file)))
            paths << local.filePath(file);
        else
            paths << QFileInfo(file).absoluteFilePath();
    }
    return paths;
}

bool Release::run(const ReleaseRequest &request, ReleaseReport &report, const std::function<bool()> &saveSetup)
{
    DataTable &settings = m_context.tSettings;
    PostPendingEdits(settings, m_context.tFiles);
    if (request.files.isEmpty())
        throw Error(QStringLiteral("A release needs at least one file"));
    // A release takes every file's checksum: the upload checks each file
    // against it as it is sent.
    QList<FileItem> items = m_items.examineFiles(resolvePaths(request.files), ItemCommands::Checksums::Computed);
    for (FileItem &item : items) {
        if (request.title)
            item.title = *request.title;
        if (request.version)
            item.version = *request.version;
        if (request.notes)
            item.notes = *request.notes;
        if (request.section)
            item.section = *request.section;
    }
    refuseMarkersInList(request, items);
    report.items = items;
    report.copies = m_items.filesToCopy(items);
    for (const FileItem &item : std::as_const(items))
        report.uploads << item.fileName;
    report.uploadFolder = settings.text(setting::Directory);
    if (report.uploadFolder.isEmpty())
        report.uploadFolder = QStringLiteral("/");
    if (request.dryRun) {
        dryRun(request, report);
        return true;
    }

    m_items.placeInLocalFolder(items);
    report.items = items;
    if (!uploadFiles(report))
        return false;
    return updatePage(request, report, saveSetup);
}

void Release::putInList(const ReleaseRequest &request, ReleaseReport &report, DataTable &files, SessionLog *log)
{
    const int fileName = files.field(item::FileName);
    QList<FileItem> added;
    for (const FileItem &item : std::as_const(report.items)) {
        QList<int> rows;
        for (int row = 0; row < files.rowCount(); ++row) {
            if (files.rowText(row, fileName) == item.fileName)
                rows << row;
        }
        if (rows.isEmpty()) {
            added << item;
            continue;
        }
        // The Order stays, so no row moves while they are updated.
        for (const int row : std::as_const(rows)) {
            const FileItem now = updateRow(files, row, item, request);
            report.updated << now;
            if (log)
                log->addStatusLine(QStringLiteral("Updated the item \"%1\" for %2, which the list held already")
                                       .arg(now.title, item.fileName));
        }
    }
    report.items = added;
    ItemCommands::insertItems(added, files);
}

void Release::refuseMarkersInList(const ReleaseRequest &request, const QList<FileItem> &items)
{
    // Change File would refuse the list, but only once the files were
    // copied and uploaded: the same look, before anything is done.
    const DataTable &settings = m_context.tSettings;
    std::unique_ptr<DataTable> files = copyOfRows(m_context.tFiles);
    ReleaseReport scratch;
    scratch.items = items;
    putInList(request, scratch, *files, nullptr);
    if (const QString problem = listMarkerProblem(LinkListSettings::fromTable(settings), *files,
                                                  settings.text(setting::StartTag), settings.text(setting::EndTag));
        !problem.isEmpty())
        throw Error(problem);
}

void Release::dryRun(const ReleaseRequest &request, ReleaseReport &report)
{
    const QString page = m_context.tSettings.text(setting::Filename);
    const QString local = pagePathIn(m_context.programFolder, page);
    report.pageKnown = !page.isEmpty() && QFileInfo::exists(local);
    if (!report.pageKnown)
        return;
    // The list with the new items, merged into the local page in memory.
    std::unique_ptr<DataTable> files = copyOfRows(m_context.tFiles);
    putInList(request, report, *files, nullptr);
    SessionLog quiet;
    const MergedPage merged = mergeLinkList(local, m_context.tSettings, *files, quiet);
    report.pageDifference = merged.changes.unified(page, page + QStringLiteral(" (after the release)"));
}

bool Release::uploadFiles(const ReleaseReport &report)
{
    if (!m_upload.logOn())
        return false;
    // Each file must leave as its item was made: its SHA-256 is taken of the
    // bytes as they are sent, so that a file changed meanwhile is caught
    // before the page names a checksum the server's copy does not have.
    QStringList sha256s;
    for (const FileItem &item : report.items)
        sha256s << item.checksum;
    try {
        m_upload.sendFiles(report.uploads, sha256s);
    } catch (...) {
        logOffAfterFailure(m_context.lTrace, [this] { m_upload.logOff(); });
        throw;
    }
    m_upload.logOff();
    return true;
}

void Release::failAfterUploads(const ReleaseReport &report, const QString &reason)
{
    throw Error(QStringLiteral("The page was not updated: %1. The files %2 are on the server in %3 already, and the "
                               "Setup is as it was: run the release again to finish it")
                    .arg(reason, joined(report.uploads), report.uploadFolder));
}

bool Release::updatePage(const ReleaseRequest &request, ReleaseReport &report, const std::function<bool()> &saveSetup)
{
    CommandHost &host = m_context.host;
    DataTable &files = m_context.tFiles;
    SessionLog &log = m_context.lTrace;
    if (!m_page.logOn())
        failAfterUploads(report, QStringLiteral("Log On failed (see the status lines)"));
    std::unique_ptr<DataTable> before;
    std::optional<FileSnapshot> itemsFile;
    PublishSteps::Plan plan;
    // Fetched first: with FileOnServer the items come from the server, and
    // the new ones are added to those.
    plan.afterFetch = [&] {
        // The snapshot first: when it cannot be taken, the list is not
        // touched and there is nothing to put back.
        itemsFile = FileSnapshot::of(host.itemsFilePath(host.currentSetupName()));
        before = copyOfRows(files);
        putInList(request, report, files, &log);
    };
    plan.notChanged = QStringLiteral("the page was not changed");
    plan.notSent = QStringLiteral("the page was not sent (see the status lines)");
    PublishSteps::Progress progress;
    try {
        // Logged off already when it throws.
        PublishSteps(m_page, log).fetchChangeSend(plan, progress);
    } catch (const std::exception &e) {
        const QString reason = messageOf(e);
        if (progress.sent) {
            // The page carries the new items: so does the Setup.
            saveSetup();
            throw Error(QStringLiteral("The page with the new items was sent, but then: %1").arg(reason));
        }
        if (before) {
            files.takeRowsFrom(*before);
            try {
                itemsFile->putBack();
                host.itemsFileTaken();
                host.noteItemsMatchFile();
            } catch (const Error &restore) {
                host.noteFailedWrite();
                failAfterUploads(report, reason +
                                             QStringLiteral("; and the items file could not be put back as it "
                                                            "was (") +
                                             restore.message() + QStringLiteral(")"));
            }
        }
        failAfterUploads(report, reason);
    }
    m_page.logOff();
    const bool saved = saveSetup();
    log.addStatusLine(QStringLiteral("Released %1: %2")
                          .arg(joined(report.uploads), progress.live ? QStringLiteral("the page carries the new items")
                                                                     : QStringLiteral("the page was sent")));
    return progress.live && saved;
}

} // namespace wf
