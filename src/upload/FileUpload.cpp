#include "upload/FileUpload.h"

#include "app/Session.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Error.h"
#include "model/Fields.h"
#include "page/PageTransfer.h"
#include "page/ServerReplace.h"

#include <QDir>

namespace wf {

bool FileUpload::logOn()
{
    return logOnAndList(m_session, m_session.ftpSend(), m_session.tSettings().text(u"Directory"),
                        m_session.lbSentFiles());
}

void FileUpload::sendFiles(const QStringList &names)
{
    // Each file replaces the one on the server as the page does: a failure
    // halfway leaves the earlier file there whole.
    const QDir folder(m_session.tSettings().text(u"LocalFileDirectory"));
    for (const QString &name : names)
        replaceOnServer(m_session.ftpSend(), QDir::toNativeSeparators(folder.filePath(name)), name,
                        m_session.lFTPTrace());
    relist(m_session.ftpSend(), m_session.lbSentFiles());
    m_session.lTrace().AddStatusLine(QStringLiteral("Finished upload"));
}

void FileUpload::logOff()
{
    m_session.ftpSend().logOff();
}

void FileUpload::chooseLocalFolder()
{
    DataTable &settings = m_session.tSettings();
    const QString current = settings.text(u"LocalFileDirectory");
    const QString chosen = m_session.prompts().folderName({QString(), current, QString()});
    if (chosen.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(chosen);
    const int field = settings.field(u"LocalFileDirectory");
    const int width = settings.fields().at(field).width;
    if (cutToWidth(folder, width) != folder)
        throw Error(QStringLiteral("The folder %1 cannot be used: a Setup keeps a local folder of at most %2 characters")
                        .arg(folder)
                        .arg(width));
    settings.edit();
    settings.setValue(field, folder);
}

} // namespace wf
