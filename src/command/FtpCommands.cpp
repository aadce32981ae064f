/*
 * Holds the server steps both FTP clients share. logOnAndList() posts pending edits, lets
 * plainLogOnAccepted() ask about a plain-FTP log-on, and then, under a busy cursor, logs on, sets
 * the working directory, relists it and writes the summary line. Whether the question was asked in
 * this run is kept by CommandHost, and "don't ask again" is kept in the settings table. A
 * wf::Error while logging on becomes an lTrace line and a message box. logOffAfterFailure()
 * absorbs the log-off's own exception, so the caller's failure stays the one thrown.
 */
#include "command/FtpCommands.h"

#include "base/Error.h"
#include "base/UserPrompts.h"
#include "command/CommandContext.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "net/FtpClient.h"
#include "net/ServerAddress.h"

#include <QStringListModel>

namespace wf {

namespace {

// Keeps the busy cursor up for as long as it lives.
class BusyCursor
{
public:
    explicit BusyCursor(UserPrompts &prompts) : m_prompts(prompts) { m_prompts.setBusy(true); }
    ~BusyCursor() { m_prompts.setBusy(false); }
    // Copying is deleted so that each setBusy(true) is matched by exactly one setBusy(false).
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    UserPrompts &m_prompts;
};

} // namespace

QString loggedOnSummary(const QString &hostField, const QString &user)
{
    const ServerAddress server = ServerAddress::parse(hostField);
    QString transport;
    switch (server.transport()) {
    case Transport::Ftp:
        transport = QStringLiteral("plain FTP, not encrypted");
        break;
    case Transport::FtpTls:
        transport = QStringLiteral("FTP over TLS, encrypted");
        break;
    case Transport::Sftp:
        transport = QStringLiteral("SFTP, encrypted");
        break;
    }
    return QStringLiteral("INFO: Logged on to %1 as %2 (%3)").arg(server.hostAndPort(), user, transport);
}

bool asksBeforePlainLogOn(const QString &hostField, bool dontAsk, bool askedThisRun)
{
    // Checked before parsing, so once the user has answered, a field that cannot be parsed makes
    // no difference here.
    if (dontAsk || askedThisRun)
        return false;
    try {
        const ServerAddress server = ServerAddress::parse(hostField);
        // Only Transport::Ftp to a host whose isLoopback() is false asks; FtpTls and Sftp never
        // ask.
        return server.transport() == Transport::Ftp && !server.isLoopback();
    } catch (const Error &) {
        return false;
    }
}

QString plainLogOnQuestion(const QString &host)
{
    return QStringLiteral("The password will be sent unencrypted to %1. Use FTPS or SFTP where the server offers "
                          "them. Log on anyway?")
        .arg(host);
}

namespace {

// Asks before a log-on over plain FTP where asksBeforePlainLogOn() says so;
// false when the user chose not to log on. "Don't ask again" is kept in the
// Setup.
bool plainLogOnAccepted(const CommandContext &context, const QString &hostField)
{
    DataTable &settings = context.tSettings;
    if (!asksBeforePlainLogOn(hostField, settings.yesNo(setting::PlainFtpDontAsk), context.host.plainFtpAsked()))
        return true;
    const PlainFtpAnswer answer =
        context.prompts.confirmPlainFtp(plainLogOnQuestion(ServerAddress::parse(hostField).host()));
    // Cancel marks neither the run nor the setting, so the next log-on asks again.
    if (answer == PlainFtpAnswer::Cancel)
        return false;
    // Any answer but Cancel marks the run; LogOnAlways also stores the choice in the Setup through
    // edit() and post().
    context.host.notePlainFtpAsked();
    if (answer == PlainFtpAnswer::LogOnAlways) {
        settings.edit();
        settings.setYesNo(setting::PlainFtpDontAsk, true);
        settings.post();
    }
    return true;
}

} // namespace

void relist(FtpClient &ftp, QStringListModel &listing)
{
    // Emptied before the listing is requested, so names from the previous directory are not kept
    // next to the new ones.
    listing.setStringList({});
    ftp.listDirectory();
}

void logOffAfterFailure(SessionLog &log, const std::function<void()> &logOff)
{
    try {
        logOff();
    } catch (const std::exception &e) {
        log.addStatusLine(QStringLiteral("EXCEPTION: ") + messageOf(e));
    }
}

bool logOnAndList(const CommandContext &context, FtpClient &ftp, const QString &directory, QStringListModel &listing)
{
    // The summary goes where the client's own status lines go.
    SessionLog &log = &ftp == &context.ftpSend ? context.lFTPTrace : context.lTrace;
    DataTable &settings = context.tSettings;
    PostPendingEdits(settings, context.tFiles);
    // Asked before anything reaches the server; a No is no failure.
    if (!plainLogOnAccepted(context, settings.text(setting::FTPHost))) {
        log.addStatusLine(QStringLiteral("Not logged on: the password was not to be sent unencrypted"));
        return false;
    }
    // The plain-FTP question above shows without the busy cursor; it is up from here until the
    // function returns.
    const BusyCursor busy(context.prompts);
    try {
        FtpLogOn logOn;
        logOn.user = settings.text(setting::FTPUser);
        logOn.password = settings.text(setting::FTPPassword);
        logOn.host = settings.text(setting::FTPHost);
        logOn.passive = settings.yesNo(setting::FTPPassive);
        ftp.logOn(logOn);
        ftp.setWorkingDirectory(directory.isEmpty() ? QStringLiteral("/") : directory);
        relist(ftp, listing);
        // The summary is written only after the log-on, the change of directory and the listing
        // request all returned without throwing.
        log.addStatusLine(loggedOnSummary(logOn.host, logOn.user));
        return true;
    } catch (const Error &e) {
        // The exception always goes to lTrace, whichever client failed, unlike the summary line.
        context.lTrace.addStatusLine(QStringLiteral("EXCEPTION: ") + e.message());
        context.prompts.message(MessageIcon::Error, e.message(), MessageButtons::Ok);
        return false;
    }
}

} // namespace wf
