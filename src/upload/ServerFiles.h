#pragma once

#include "command/CommandContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace wf {

class DataTable;
class FtpClient;
class SessionLog;

// What the server holds for an item's file, next to what the item says.
enum class ServerFileState {
    Present,       // there, and of the item's Size and Checksum where the server tells them
    Missing,       // not in the upload folder
    OtherSize,     // there, with another size than the item's Size
    OtherChecksum, // there, with another SHA-256 than the item's Checksum
    Unknown,       // there, but the server tells nothing to compare with the item
};

// The look at one item's file.
struct ServerFileCheck
{
    int row = -1; // the item's row in tFiles
    QString title;
    QString fileName;
    ServerFileState state = ServerFileState::Unknown;
    // Why, in words that follow the file's name: "is not on the server",
    // "has 2048 Bytes on the server, the item says 1.4 MB". The grid's hint.
    QString reason;

    // The status line for the item: its file, the reason and the item.
    QString statusLine() const;
};

// Looks at the working directory of `ftp` (logged on) for the file of each
// item of `tFiles` that has one: FileName not empty and Full no (a full
// address names a file on another site). The size comes from SIZE, the
// SHA-256 from HASH or XSHA256 where the server offers one (see
// FtpClient::sha256Of()), asked only when the item has a Checksum and the
// size did not differ already. A Size the items write in units matches when
// the server's size rounds to it (see ItemSize::matches()); a Size that is
// no size, or an empty one, is not compared, nor is an empty Checksum. One
// result per such item, in the table's order; `only`, when given, passes
// over the rows for which it returns false. Throws the client's wf::Error
// when the server fails an action (a lost connection, a cancel).
QList<ServerFileCheck> checkServerFiles(FtpClient &ftp, const DataTable &tFiles,
                                        const std::function<bool(int row)> &only = {});

// The items' files that are missing on the server, in the order checked.
QStringList missingFiles(const QList<ServerFileCheck> &checks);

// Whether any file is missing or differs from its item: what makes the
// command line exit with 1. Unknown is neither.
bool anyMissingOrDiffers(const QList<ServerFileCheck> &checks);

// The status lines of a check: one per item whose file is not present and
// matching (statusLine()), then the summary, "Checked 4 files in /files on
// the server: 1 present, 1 missing, 1 of another size, 1 with another
// checksum" (the counts that are not zero; "no item names a file of the
// upload folder" for none).
void reportServerFiles(const QList<ServerFileCheck> &checks, const QString &folder, SessionLog &log);

// The links to other sites among the items, looked at over HTTP(S).
struct LinkChecks
{
    QList<ServerFileCheck> checks;
    int skipped = 0; // links beyond the bound, not looked at
};

// At most this many links are asked for in one check, each within the
// time limit: a list of many links to slow sites must not hold the user
// for long.
inline constexpr int kMaxLinkChecks = 50;
inline constexpr std::chrono::seconds kLinkTimeLimit{5};

// Asks the site of each item that is a link (Full yes, an http or https
// address in FileName) for the head of the file with a HEAD request: Present
// when it answers, Missing when it answers with an error status (404),
// Unknown when it cannot be asked (no answer within `limit`, no such host).
// The first `maxLinks` links only; `skipped` counts the rest.
LinkChecks checkLinks(const DataTable &tFiles, int maxLinks = kMaxLinkChecks,
                      std::chrono::seconds limit = kLinkTimeLimit);

// One status line per link that did not answer, then the summary "Checked 3
// links to other sites: 2 answer, 1 missing", and how many were not checked.
void reportLinks(const LinkChecks &links, SessionLog &log);

// Check Files on Server, on the upload's client ftpSend: logs on into the
// upload folder (Directory, "/" when empty) as the Upload Files tab does,
// checks every item's file, writes the status lines into lTrace and logs
// off. Nothing when the log-on failed (reported already, as Log On reports
// it); a failure after it is thrown as wf::Error, once the client has
// logged off. The context's references must outlive the ServerFiles.
class ServerFiles
{
public:
    explicit ServerFiles(const CommandContext &context) : m_context(context) {}

    // `only`: as for checkServerFiles().
    std::optional<QList<ServerFileCheck>> check(const std::function<bool(int row)> &only = {});

private:
    CommandContext m_context;
};

} // namespace wf
