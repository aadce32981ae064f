#pragma once

#include "items/ItemCommands.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wf {

class DataTable;
class FileUpload;
class PageTransfer;
class SessionLog;

// What `wrenfold-cli release` is asked: the files of the new release, and
// the values that override what each item takes from its file.
struct ReleaseRequest
{
    // Paths of the files; a bare name that LocalFileDirectory holds names
    // the file there.
    QStringList files;
    std::optional<QString> title;
    std::optional<QString> version;
    std::optional<QString> notes;
    std::optional<QString> section;
    // Print what would be done, and do nothing.
    bool dryRun = false;
};

// What a release did, or would do in a dry run.
struct ReleaseReport
{
    QList<FileItem> items; // the items added
    // The items of the list that were updated instead, as they now stand:
    // their file was released before (a release run again).
    QList<FileItem> updated;
    QStringList copies;     // the names copied into the local folder first
    QStringList uploads;    // the names sent to the upload folder (Directory)
    QString uploadFolder;   // that folder, "/" when Directory is empty
    QString pageDifference; // dry run: how the local page would change, as diff -u
    bool pageKnown = false; // dry run: whether there is a local page to compare
};

// A new release in one step: an item for each file (as Add from Files makes
// it, without asking), the files uploaded into Directory, then the page
// fetched, merged and sent as publish does, and the Setup saved. It stops at
// the first failure and never leaves the Setup holding items the page on
// the server does not carry: the items are kept only once the page with
// them has been sent. A failure after the uploads says which files are on
// the server already; running the release again then completes it. An item
// of the list with the same file name (as when a release is run again after
// its page was sent) is updated, not added again: it takes the file's Size,
// Date and Checksum and the values the request gives; its other values
// stay. Each file is sent with a check of its SHA-256 as it leaves: a file
// that changed since its item was made fails the release before the page is
// touched.
// The references must outlive the Release; it serves one command.
class Release
{
public:
    Release(const CommandContext &context, ItemCommands &items, FileUpload &upload, PageTransfer &page)
        : m_context(context), m_items(items), m_upload(upload), m_page(page)
    {}

    // Throws wf::Error for a failure (what was done by then is in the
    // message and the status lines). Returns false when the page was sent
    // but the check after sending (--verify) did not find the new list, or
    // when a log-on failed (reported already). `saveSetup` writes the
    // Setup's files once the page is live; false when one could not be
    // written.
    bool run(const ReleaseRequest &request, ReleaseReport &report, const std::function<bool()> &saveSetup);

private:
    QStringList resolvePaths(const QStringList &files) const;
    // Throws wf::Error when the list with `items` added would hold a marker
    // (see listMarkerProblem()).
    void refuseMarkersInList(const ReleaseRequest &request, const QList<FileItem> &items);
    void dryRun(const ReleaseRequest &request, ReleaseReport &report);
    bool uploadFiles(const ReleaseReport &report);
    bool updatePage(const ReleaseRequest &request, ReleaseReport &report, const std::function<bool()> &saveSetup);
    // Puts the items of `report` into `files`: those whose file an item of
    // `files` names already update that item and move to report.updated
    // (each said in a status line of `log`, when given), the others are
    // added.
    static void putInList(const ReleaseRequest &request, ReleaseReport &report, DataTable &files, SessionLog *log);
    [[noreturn]] void failAfterUploads(const ReleaseReport &report, const QString &reason);

    CommandContext m_context;
    ItemCommands &m_items;
    FileUpload &m_upload;
    PageTransfer &m_page;
};

} // namespace wf
