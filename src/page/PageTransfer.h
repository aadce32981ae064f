#pragma once

#include "command/CommandContext.h"
#include "net/FtpClient.h"
#include "page/PageBackups.h"
#include "page/PageMerge.h"
#include "page/PageRecord.h"

#include <QString>

#include <functional>
#include <optional>

namespace wf {

class FileHashAhead;

// The page transfer commands of the Actions tab, on the client ftpGet:
// moving the page (and, with FileOnServer, the items file) between the
// server and the ProgramFolder. Failures throw wf::Error, except Log On's.
//
// Sending never leaves a half-written page on the server (see
// replaceOnServer()), every page fetched is kept as a backup that Restore
// can send again, and a page that someone else changed on the server since
// Get File fetched it (in this run or an earlier one) is not overwritten
// without asking; neither is a page never fetched here, nor a local page
// without its list markers.
class PageTransfer
{
public:
    // The context's references must outlive the PageTransfer.
    explicit PageTransfer(const CommandContext &context) : m_context(context) {}

    // Logs on, lists the page's folder, and puts right what an interrupted
    // send of the page left there (see tidyAfterInterruptedSends()).
    bool logOn();
    void getFile();
    // Change File: merges the list into the local page (see ChangeFile()),
    // once the page is found to be this Setup's (see PageRecord); otherwise
    // the user decides. Nothing when the user chose not to change it.
    std::optional<MergedPage> changeFile();
    // Returns false when the user chose not to send, or when the check after
    // sending found the page at URL without the new list; both are reported.
    // `pageSent` (when given) tells whether the page on the server was
    // replaced, also when a later step failed.
    bool sendFile(bool *pageSent = nullptr);
    void logOff();
    // Opens URL in the web browser; nothing when it is empty or blank. Throws
    // wf::Error when the system has no program that takes the address.
    void testPage();

    // The backups of the page Filename, newest first.
    QList<PageBackup> backups();
    // Restore Previous Page: lets the user choose a backup, asks for a
    // confirmation, and restores it. False when nothing was sent.
    bool restorePage();
    // Copies backup `number` (1 is the newest) to the local page and sends it
    // as Send File sends the page, without asking first.
    bool restoreBackup(int number);
    // The same for the backup `which` names (see findBackup()).
    bool restoreBackup(const QString &which);
    // The backup `which` names: "N", the Nth newest (1 is the newest), which
    // another Get File moves on; "#S", the one whose number is S (see
    // PageBackup::sequence), which stays its own; or its file name in
    // Backups (an unsynced one also by the name it will have). Throws
    // wf::Error when there is none.
    PageBackup findBackup(const QString &which);

    // Fetches the page from the server into a temporary file, without
    // touching the local page, and compares it with the same page after a
    // Change File. True when the page already carries the list; otherwise
    // `difference` gets the difference, which holds the fetched page in
    // memory (the temporary file is gone) until it is written out.
    bool checkPage(PageDifference &difference);

private:
    void tidyServerFolder();
    void fetchItemsFile();
    // A backup written while the page arrives: nothing, with `error`, when
    // it cannot be begun. finishBackup() reports the error of either step.
    std::unique_ptr<PageBackups::Pending> beginBackup(const QString &page, QString &error);
    // `sha256` is the page's, taken as it arrived.
    void finishBackup(PageBackups::Pending *backup, const QString &error, const QByteArray &sha256);
    void backupFailed(const QString &reason);
    // Syncs and names the backups of `page` that Get File left unsynced
    // (see PageBackups); what went wrong is logged as a warning, and
    // returned in one text (empty when nothing did).
    QString settleBackups(const QString &page);
    // The same for the problems of a settle already done.
    QString reportSettled(const QList<PageBackups::Problem> &problems);
    bool confirmMarkers(const QString &page);
    bool confirmReplace();
    bool confirmBackupsKept(const QString &page);
    // The same for the problems of a settle already done.
    bool confirmSettled(const QList<PageBackups::Problem> &problems);
    // Logs the doubt's reason and asks its question (see sendAnyway()).
    bool confirm(const PageRecord::Doubt &doubt);
    // Whether to go on despite what `question` says: yes when the user said
    // to (--force); else the user is asked, and a No is logged as `refused`.
    bool goAhead(const QString &question, const QString &refused);
    // The same, with "Not sent: ..." for a No.
    bool sendAnyway(const QString &question);
    PageBackups backupsOfSetup() const;
    PageRecord record() const;
    // Writes the record with `write`; one that cannot be written is reported.
    void keepRecord(const std::function<void(const PageRecord &)> &write);
    // Reports a record that could not be kept.
    void recordFailed(const QString &reason);
    // Asks what must be asked, then sends the page; `summary` gets the
    // summary line of the sending. False when the user chose not to send.
    bool sendPage(const QString &page, QString &summary);
    // `hash` is the local page's, begun before the page is sent. With
    // `mayRename`, asked just before the page on the server is replaced:
    // nothing when it said no (nothing is replaced then). Returns what the
    // server tells of the page in place.
    std::optional<RemoteFileInfo> replacePage(const QString &page, FileHashAhead &hash,
                                              const std::function<bool()> &mayRename = {});
    bool restore(const PageBackup &backup);
    // Throws "Not logged on: ..." when the page's client is not logged on.
    void requireLoggedOnToRestore();
    // The release feed (FeedFile, beside the page): its name, once found
    // sound as the page's is and not the page's own; empty when the Setup
    // names none.
    QString feedName() const;
    // Change File's part for the feed: the link in the page's head, when
    // asked (FeedLinkInHead), and the feed written from the items. The link
    // line (with the title left out) when one was added to the page.
    std::optional<QString> linkFeedInHead(const QString &feed);
    void writeFeed(const QString &feed);
    // Send File's part: the feed beside the page, sent as the page is. The
    // page has been sent; a feed that is not fails the command all the same.
    void sendFeed(const QString &feed);
    bool verifyIfAsked();
    // Fetches the page at URL over HTTP(S) and tells whether the lines
    // between its markers are those of the local page: a status line, and a
    // warning when they are not (or when that cannot be found out).
    bool verifyPage();

    CommandContext m_context;
};

} // namespace wf
