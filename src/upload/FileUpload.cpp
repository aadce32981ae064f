#include "upload/FileUpload.h"

#include "app/Session.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "net/FtpClient.h"
#include "page/PageTransfer.h"

#include <QDir>

namespace wf {

bool FileUpload::logOn()
{
    return logOnAndList(m_session, m_session.ftpSend(), m_session.tSettings().text(u"Directory"),
                        m_session.lbSentFiles());
}

void FileUpload::sendFiles(const QStringList &names)
{
    const QDir folder(m_session.tSettings().text(u"LocalFileDirectory"));
    for (const QString &name : names)
        m_session.ftpSend().upload(QDir::toNativeSeparators(folder.filePath(name)), name);
    relist(m_session.ftpSend(), m_session.lbSentFiles());
    m_session.lTrace().AddStatusLine(QStringLiteral("Finished upload"));
}

void FileUpload::logOff()
{
    m_session.ftpSend().logOff();
}

} // namespace wf
