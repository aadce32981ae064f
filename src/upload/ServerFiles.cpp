/*
 * Compares each item's file with what the FTP server's upload folder holds, and asks the web
 * address of each item that is a link whether it answers. checkServerFiles walks the items table,
 * skips rows with no FileName, Full rows and rows that `only` rejects, and hands each remaining
 * row to checkOne. checkOne asks in turn whether the file exists, its size and, when the item has
 * a Checksum, its SHA-256, and stops at the first mismatch. ServerFiles::check logs on into the
 * Directory folder, runs that walk, logs off and writes the report into lTrace; missingFiles and
 * anyMissingOrDiffers read the same result list. checkLinks and reportLinks do the same work for
 * links, with a bound on how many are asked.
 */
#include "upload/ServerFiles.h"

#include "base/Error.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "model/ItemSize.h"
#include "net/FtpClient.h"
#include "net/HttpFetch.h"

#include <algorithm>

namespace wf {

namespace {

// One item's file, looked at on the server.
ServerFileCheck checkOne(FtpClient &ftp, ServerFileCheck check, const QString &size, const QString &checksum)
{
    // Existence is asked first, so a missing file ends the check before any size or hash request
    // goes to the server.
    const RemoteFileInfo info = ftp.fileInfo(check.fileName);
    if (!info.exists) {
        check.state = ServerFileState::Missing;
        check.reason = QStringLiteral("is not on the server");
        return check;
    }
    const std::optional<ItemSize> itemSize = ItemSize::parse(size);
    // The size is compared only when the item's Size parses and the server reports a size; a
    // negative server size is left uncompared.
    const bool sizeCompared = itemSize && info.size >= 0;
    if (sizeCompared && !itemSize->matches(info.size)) {
        check.state = ServerFileState::OtherSize;
        // The reason quotes the item's Size as written, so "1.4 MB" shows as the user typed it
        // rather than as a parsed value.
        check.reason = QStringLiteral("has %1 Bytes on the server, the item says %2").arg(info.size).arg(size);
        return check;
    }
    bool checksumCompared = false;
    // The caller has already trimmed the checksum, so a blank Checksum sends no hash request at
    // all.
    if (!checksum.isEmpty()) {
        const QByteArray serverSha256 = ftp.sha256Of(check.fileName);
        // An empty answer from sha256Of means the server offers no hash. It is not treated as a
        // mismatch; it only leaves the checksum uncompared.
        checksumCompared = !serverSha256.isEmpty();
        // The comparison ignores case, so an upper-case hex digest from the server matches a
        // lower-case one in the item.
        if (checksumCompared && QString::fromLatin1(serverSha256).compare(checksum, Qt::CaseInsensitive) != 0) {
            check.state = ServerFileState::OtherChecksum;
            check.reason = QStringLiteral("has the SHA-256 %1 on the server, the item says %2")
                               .arg(QString::fromLatin1(serverSha256), checksum);
            return check;
        }
    }
    // A Size of only spaces counts as not asked. A non-blank Size that does not parse is still
    // asked, and it ends up in Unknown.
    const bool sizeAsked = !size.trimmed().isEmpty();
    const bool checksumAsked = !checksum.isEmpty();
    // Unknown applies only when something was asked and nothing could be compared. For example,
    // Size "abc" with no Checksum gives sizeAsked true and sizeCompared false, which yields
    // Unknown with the reason "the item's Size "abc" is no size". If either comparison ran and
    // passed, the result is Present.
    if ((sizeAsked || checksumAsked) && !sizeCompared && !checksumCompared) {
        // The file is there, but whether it is the item's file cannot be told.
        check.state = ServerFileState::Unknown;
        QStringList untold;
        if (sizeAsked)
            untold << (itemSize ? QStringLiteral("the server tells no size")
                                : QStringLiteral("the item's Size \"%1\" is no size").arg(size));
        if (checksumAsked)
            untold << QStringLiteral("the server offers no SHA-256");
        check.reason = QStringLiteral("is on the server, but it cannot be compared with the item: ") +
                       untold.join(QStringLiteral(" and "));
        return check;
    }
    // The reason tells which comparisons actually ran, so a Present that rests on size alone can
    // be told apart from one that also matched the SHA-256.
    check.state = ServerFileState::Present;
    if (sizeCompared && checksumCompared)
        check.reason = QStringLiteral("is on the server, of the item's size and SHA-256");
    else if (sizeCompared)
        check.reason = checksumAsked ? QStringLiteral("is on the server, of the item's size (the server offers "
                                                      "no SHA-256 to compare)")
                                     : QStringLiteral("is on the server, of the item's size");
    else if (checksumCompared)
        check.reason = QStringLiteral("is on the server, of the item's SHA-256");
    else
        check.reason = QStringLiteral("is on the server (the item has no Size or Checksum to compare)");
    return check;
}

} // namespace

QString ServerFileCheck::statusLine() const
{
    // For example: `Tool.zip is not on the server (item "Tool 1.0")`.
    return QStringLiteral("%1 %2 (item \"%3\")").arg(fileName, reason, title);
}

QList<ServerFileCheck> checkServerFiles(FtpClient &ftp, const DataTable &tFiles,
                                        const std::function<bool(int row)> &only)
{
    // The field indexes are looked up once, outside the row loop.
    const int title = tFiles.field(item::Title);
    const int fileName = tFiles.field(item::FileName);
    const int full = tFiles.field(item::Full);
    const int size = tFiles.field(item::Size);
    const int checksum = tFiles.field(item::Checksum);
    QList<ServerFileCheck> checks;
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        // Full rows name files on other sites and belong to checkLinks. An empty `only` function
        // lets every row through.
        if (tFiles.rowText(row, fileName).isEmpty() || tFiles.rowValue(row, full).toBool() || (only && !only(row)))
            continue;
        ServerFileCheck check;
        // The row index lets callers map each result back to its table row, for example to set a
        // grid hint.
        check.row = row;
        check.title = tFiles.rowText(row, title).toString();
        check.fileName = tFiles.rowText(row, fileName).toString();
        // The checksum is trimmed here. The size is passed untrimmed, and checkOne trims it only
        // to decide whether a Size was given.
        checks << checkOne(ftp, check, tFiles.rowText(row, size).toString(),
                           tFiles.rowText(row, checksum).toString().trimmed());
    }
    return checks;
}

QStringList missingFiles(const QList<ServerFileCheck> &checks)
{
    QStringList names;
    for (const ServerFileCheck &check : checks) {
        // Only Missing counts here; OtherSize, OtherChecksum and Unknown files are on the server
        // and are not listed.
        if (check.state == ServerFileState::Missing)
            names << check.fileName;
    }
    return names;
}

bool anyMissingOrDiffers(const QList<ServerFileCheck> &checks)
{
    return std::any_of(checks.cbegin(), checks.cend(), [](const ServerFileCheck &check) {
        // Present and Unknown do not count, so a server that can tell neither size nor hash does
        // not on its own make the result true.
        return check.state == ServerFileState::Missing || check.state == ServerFileState::OtherSize ||
               check.state == ServerFileState::OtherChecksum;
    });
}

void reportServerFiles(const QList<ServerFileCheck> &checks, const QString &folder, SessionLog &log)
{
    // An empty folder setting is the server's root, shown as "/".
    const QString where = folder.isEmpty() ? QStringLiteral("/") : folder;
    if (checks.isEmpty()) {
        log.addStatusLine(
            QStringLiteral("Checked the files in %1 on the server: no item names a file of the upload folder")
                .arg(where));
        return;
    }
    // The order of the counts array sets the order of the parts in the summary line.
    struct Count
    {
        ServerFileState state;
        const char *words;
        int count = 0;
    };
    Count counts[] = {{ServerFileState::Present, "present"},
                      {ServerFileState::Missing, "missing"},
                      {ServerFileState::OtherSize, "of another size"},
                      {ServerFileState::OtherChecksum, "with another checksum"},
                      {ServerFileState::Unknown, "that cannot be compared"}};
    for (const ServerFileCheck &check : checks) {
        // Present files get no line of their own. Every other file gets its statusLine before the
        // summary.
        if (check.state != ServerFileState::Present)
            log.addStatusLine(check.statusLine());
        for (Count &count : counts) {
            if (count.state == check.state)
                ++count.count;
        }
    }
    QStringList parts;
    for (const Count &count : counts) {
        // Zero counts are left out. For example, 3 present and 1 missing give "Checked 4 files in
        // /files on the server: 3 present, 1 missing".
        if (count.count > 0)
            parts << QStringLiteral("%1 %2").arg(count.count).arg(QLatin1String(count.words));
    }
    log.addStatusLine(QStringLiteral("Checked %1 %2 in %3 on the server: %4")
                          .arg(checks.size())
                          .arg(checks.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"), where,
                               parts.join(QStringLiteral(", "))));
}

LinkChecks checkLinks(const DataTable &tFiles, int maxLinks, std::chrono::seconds limit)
{
    const int title = tFiles.field(item::Title);
    const int fileName = tFiles.field(item::FileName);
    const int full = tFiles.field(item::Full);
    LinkChecks links;
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const QString address = tFiles.rowText(row, fileName).toString().trimmed();
        const bool web = address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        // Full rows whose address is not http or https are neither checked nor counted as skipped.
        if (!tFiles.rowValue(row, full).toBool() || !web)
            continue;
        // The bound counts the links already checked. Past it, each further link only raises
        // skipped and sends no request; for example, maxLinks 50 with 53 links gives 50 checks and
        // skipped 3.
        if (links.checks.size() >= maxLinks) {
            ++links.skipped;
            continue;
        }
        ServerFileCheck check;
        check.row = row;
        check.title = tFiles.rowText(row, title).toString();
        check.fileName = address;
        // Each link is asked one after another, and each request is given `limit`.
        const HttpHead head = httpHead(address, limit);
        // An answer means Present and a refusal means Missing. Anything else is Unknown, with the
        // fetch's problem text added after the reason.
        if (head.answered) {
            check.state = ServerFileState::Present;
            check.reason = QStringLiteral("answers at its address");
        } else if (head.refused) {
            check.state = ServerFileState::Missing;
            check.reason = QStringLiteral("is not there: ") + head.problem;
        } else {
            check.state = ServerFileState::Unknown;
            check.reason = QStringLiteral("could not be asked: ") + head.problem;
        }
        links.checks << check;
    }
    return links;
}

void reportLinks(const LinkChecks &links, SessionLog &log)
{
    int answered = 0;
    int missing = 0;
    int unknown = 0;
    for (const ServerFileCheck &check : links.checks) {
        if (check.state != ServerFileState::Present)
            log.addStatusLine(check.statusLine());
        // Each comparison adds 1 when true and 0 when false, so every check lands in at most one
        // of the three counts.
        answered += check.state == ServerFileState::Present;
        missing += check.state == ServerFileState::Missing;
        unknown += check.state == ServerFileState::Unknown;
    }
    QStringList parts;
    if (answered > 0)
        parts << QStringLiteral("%1 answer").arg(answered);
    if (missing > 0)
        parts << QStringLiteral("%1 missing").arg(missing);
    if (unknown > 0)
        parts << QStringLiteral("%1 could not be asked").arg(unknown);
    QString summary = links.checks.isEmpty()
                          ? QStringLiteral("Checked the links to other sites: no item links to a web address")
                          : QStringLiteral("Checked %1 %2 to other sites: %3")
                                .arg(links.checks.size())
                                .arg(links.checks.size() == 1 ? QStringLiteral("link") : QStringLiteral("links"),
                                     parts.join(QStringLiteral(", ")));
    // The skipped note goes on the end of the same summary line rather than on a line of its own.
    if (links.skipped > 0)
        summary += QStringLiteral("; %1 more not checked (at most %2 are)").arg(links.skipped).arg(kMaxLinkChecks);
    log.addStatusLine(summary);
}

std::optional<QList<ServerFileCheck>> ServerFiles::check(const std::function<bool(int row)> &only)
{
    const QString folder = m_context.tSettings.text(setting::Directory);
    // When logOnAndList returns false, the log-on failure has already been reported, so check
    // returns nullopt without logging anything further.
    if (!logOnAndList(m_context, m_context.ftpSend, folder, m_context.lbSentFiles))
        return std::nullopt;
    QList<ServerFileCheck> checks;
    // On any exception, the client logs off and the original exception is rethrown. A failure of
    // the log-off itself is only traced, so it never replaces the first error.
    try {
        checks = checkServerFiles(m_context.ftpSend, m_context.tFiles, only);
    } catch (...) {
        // The failure is the one reported; the log-off only tidies up.
        try {
            m_context.ftpSend.logOff();
        } catch (const std::exception &e) {
            m_context.lTrace.addStatusLine(QStringLiteral("EXCEPTION: ") + messageOf(e));
        }
        throw;
    }
    // On success, the client logs off before the report is written, so the connection is not held
    // while lTrace is filled.
    m_context.ftpSend.logOff();
    reportServerFiles(checks, folder, m_context.lTrace);
    return checks;
}

} // namespace wf
