#include "net/TransferLog.h"

#include "log/SessionLog.h"
#include "net/FtpClient.h"

#include <QStringListModel>

namespace wf {

TransferLog::TransferLog(FtpClient &client, SessionLog &log, QStringListModel &listing, QObject *parent)
    : QObject(parent), m_log(log), m_listing(listing)
{
    connect(&client, &FtpClient::trail, this, &TransferLog::PITrail);
    connect(&client, &FtpClient::dirEntry, this, &TransferLog::DirList);
    connect(&client, &FtpClient::transferStarted, this, &TransferLog::StartTransfer);
    connect(&client, &FtpClient::transferProgress, this, &TransferLog::Transfer);
    connect(&client, &FtpClient::transferEnded, this, &TransferLog::EndTransfer);
    connect(&client, &FtpClient::error, this, &TransferLog::Error);
    // The person emptied the list: a running transfer's count line is gone
    // with it, and its next count starts a new one.
    connect(&log, &QAbstractItemModel::modelReset, this, [this] {
        if (m_progressRow >= 0)
            m_firstProgress = true;
        m_progressRow = -1;
    });
}

QString TransferLog::directionPrefix(int direction)
{
    static const QStringList prefixes = {QStringLiteral("CLIENT: "), QStringLiteral("SERVER: "),
                                         QStringLiteral("INFO: ")};
    return prefixes.value(direction);
}

void TransferLog::PITrail(int direction, const QString &message)
{
    // Only the client's own password command stays out of the log; a reply
    // or a note that begins with the same letters ("Password rules: ...") is
    // shown like any other line.
    if (direction == FtpClient::TrailClient && isPasswordCommand(message))
        return;
    m_log.AddStatusLine(directionPrefix(direction) + message);
}

void TransferLog::DirList(const QString &entry)
{
    const int row = m_listing.rowCount();
    m_listing.insertRows(row, 1);
    m_listing.setData(m_listing.index(row), entry);
}

void TransferLog::StartTransfer()
{
    m_log.AddStatusLine(QStringLiteral("TRANSFER BEGIN."));
    m_firstProgress = true;
    m_progressRow = -1;
}

void TransferLog::Transfer(qint64 bytes)
{
    const QString text = QStringLiteral("TRANSFER: ") + QString::number(bytes) + QStringLiteral(" Bytes");
    if (m_firstProgress) {
        m_log.AddStatusLine(text);
        m_progressRow = m_log.count() - 1;
        m_firstProgress = false;
    } else if (m_progressRow >= 0) {
        // The count line is replaced where it stands: a line added after it
        // (a reply of the server) is never the one overwritten.
        m_log.replaceStatusLine(m_progressRow, text);
    }
}

void TransferLog::EndTransfer()
{
    m_log.AddStatusLine(QStringLiteral("TRANSFER END."));
}

void TransferLog::Error(int code, const QString &description)
{
    m_log.AddStatusLine(QStringLiteral("ERR Event: ") + QString::number(code) + description);
}

} // namespace wf
