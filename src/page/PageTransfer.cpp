#include "page/PageTransfer.h"

#include "app/Session.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Error.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"
#include "net/FtpClient.h"

#include <QFile>
#include <QFileInfo>
#include <QStringListModel>

#include <memory>

namespace wf {

namespace {

// Keeps the busy cursor up for as long as it lives.
class BusyCursor
{
public:
    explicit BusyCursor(UserPrompts &prompts) : m_prompts(prompts) { m_prompts.setBusy(true); }
    ~BusyCursor() { m_prompts.setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    UserPrompts &m_prompts;
};

} // namespace

void relist(FtpClient &ftp, QStringListModel &listing)
{
    listing.setStringList({});
    ftp.listDirectory();
}

bool logOnAndList(Session &session, FtpClient &ftp, const QString &directory, QStringListModel &listing)
{
    DataTable &settings = session.tSettings();
    PostPendingEdits(settings, session.tFiles());
    const BusyCursor busy(session.prompts());
    try {
        FtpLogOn logOn;
        logOn.user = settings.text(u"FTPUser");
        logOn.password = settings.text(u"FTPPassword");
        logOn.host = settings.text(u"FTPHost");
        logOn.passive = settings.yesNo(u"FTPPassive");
        ftp.logOn(logOn);
        ftp.setWorkingDirectory(directory.isEmpty() ? QStringLiteral("/") : directory);
        relist(ftp, listing);
        return true;
    } catch (const Error &e) {
        session.lTrace().AddStatusLine(QStringLiteral("EXCEPTION: ") + e.message());
        session.prompts().message(MessageIcon::Error, e.message(), MessageButtons::Ok);
        return false;
    }
}

bool PageTransfer::logOn()
{
    return logOnAndList(m_session, m_session.ftpGet(), m_session.tSettings().text(u"FileServerDir"),
                        m_session.lFiles());
}

void PageTransfer::getFile()
{
    DataTable &settings = m_session.tSettings();
    PostPendingEdits(settings, m_session.tFiles());
    const QString page = settings.text(u"Filename");
    if (!page.isEmpty())
        m_session.ftpGet().download(page, m_session.programFolder() + page);
    if (settings.yesNo(u"FileOnServer"))
        fetchItemsFile();
    relist(m_session.ftpGet(), m_session.lFiles());
    m_session.lTrace().AddStatusLine(QStringLiteral("Finished download"));
}

void PageTransfer::fetchItemsFile()
{
    // The server's copy is read before it replaces anything: a copy that
    // cannot be read leaves the local items file and the item list as they
    // were, and the error is shown.
    const QString name = m_session.currentSetupName();
    const QString local = m_session.itemsFilePath(name);
    const QString fetched = local + QStringLiteral(".download");
    m_session.ftpGet().download(name + QStringLiteral(".wfi"), fetched);
    std::unique_ptr<DataTable> items(newItemsTable());
    items->setSortDescending(m_session.tFiles().sortDescending());
    try {
        LoadItemsFile(fetched, *items);
    } catch (...) {
        QFile::remove(fetched);
        throw;
    }
    QFile::remove(local);
    if (!QFile::rename(fetched, local)) {
        QFile::remove(fetched);
        throw Error(QStringLiteral("Cannot replace the items file %1").arg(local));
    }
    m_session.tFiles().takeRowsFrom(*items);
}

void PageTransfer::sendFile()
{
    DataTable &settings = m_session.tSettings();
    const QString name = m_session.currentSetupName();
    SaveItemsFile(m_session.itemsFilePath(name), m_session.tFiles(), m_session.prompts());
    PostPendingEdits(settings, m_session.tFiles());
    const QString page = settings.text(u"Filename");
    if (!page.isEmpty())
        m_session.ftpGet().upload(m_session.programFolder() + page, page);
    if (settings.yesNo(u"FileOnServer"))
        m_session.ftpGet().upload(m_session.itemsFilePath(name), name + QStringLiteral(".wfi"));
    relist(m_session.ftpGet(), m_session.lFiles());
    m_session.lTrace().AddStatusLine(QStringLiteral("Finished upload"));
}

void PageTransfer::logOff()
{
    m_session.ftpGet().logOff();
}

void PageTransfer::testPage()
{
    PostPendingEdits(m_session.tSettings(), m_session.tFiles());
    const QString url = m_session.tSettings().text(u"URL");
    if (!url.trimmed().isEmpty())
        m_session.prompts().openUrl(url);
}

} // namespace wf
