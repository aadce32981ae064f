#include "upload/FileUpload.h"

#include "base/Error.h"
#include "base/FolderPaths.h"
#include "base/UserPrompts.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "net/FtpClient.h"
#include "net/ServerReplace.h"
#include "net/TransferMeter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStringListModel>

namespace wf {

bool FileUpload::logOn()
{
    return logOnAndList(m_context, m_context.ftpSend, m_context.tSettings.text(setting::Directory),
                        m_context.lbSentFiles);
}

void FileUpload::sendFiles(const QStringList &names, const QStringList &sha256s)
{
    // Each file replaces the one on the server as the page does: a failure
    // halfway leaves the earlier file there whole.
    const QDir folder(m_context.tSettings.text(setting::LocalFileDirectory));
    // A link would publish whatever it points to: every name is looked at
    // before the first file is sent.
    for (const QString &name : names)
        refuseLink(folder.filePath(name));
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<RemoteFileInfo> sent =
            replaceOnServer(m_context.ftpSend, QDir::toNativeSeparators(folder.filePath(names.at(i))), names.at(i),
                            m_context.lFTPTrace, nullptr, sha256s.value(i).toLatin1());
        // Without a question before the rename, the file is always in place.
        bytes += sent.value().size;
    }
    const qint64 elapsed = clock.elapsed();
    relist(m_context.ftpSend, m_context.lbSentFiles);
    m_context.lTrace.addStatusLine(QStringLiteral("Finished upload"));
    // Each file was looked at on the server once in place (replaceOnServer()).
    if (!names.isEmpty())
        m_context.lTrace.addStatusLine(
            QStringLiteral("INFO: Uploaded %1 (%2): %3 in %4")
                .arg(names.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(names.size()),
                     names.join(QStringLiteral(", ")), readableSize(bytes), readableElapsed(elapsed)));
}

void FileUpload::logOff()
{
    m_context.ftpSend.logOff();
}

void FileUpload::chooseLocalFolder()
{
    DataTable &settings = m_context.tSettings;
    const QString current = settings.text(setting::LocalFileDirectory);
    const QString chosen = m_context.prompts.folderName({QString(), current, QString()});
    if (chosen.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(chosen);
    const int field = settings.field(setting::LocalFileDirectory);
    const int width = settings.fields().at(field).width;
    if (cutToWidth(folder, width) != folder)
        throw Error(
            QStringLiteral("The folder %1 cannot be used: a Setup keeps a local folder of at most %2 characters")
                .arg(folder)
                .arg(width));
    settings.edit();
    settings.setValue(field, folder);
}

} // namespace wf
