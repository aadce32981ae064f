#pragma once

#include <QObject>

class QStringListModel;

namespace wf {

class FtpClient;
class SessionLog;

// Reports the events of one FTP client: directory entries go to a listing
// (lFiles, lbSentFiles), everything else becomes status lines in a session
// log (lTrace, lFTPTrace):
//  - the protocol trail, each line behind its direction ("CLIENT: ",
//    "SERVER: ", "INFO: "), the client's password command left out;
//  - "TRANSFER BEGIN.", one "TRANSFER: n Bytes" line whose count grows in
//    place (on its own row, whatever was added after it), and
//    "TRANSFER END." for each transfer;
//  - "ERR Event: " followed by the error's code and description.
class TransferLog : public QObject
{
    Q_OBJECT

public:
    TransferLog(FtpClient &client, SessionLog &log, QStringListModel &listing, QObject *parent = nullptr);

    // The trail prefix of a direction (0 client, 1 server, 2 info).
    static QString directionPrefix(int direction);

private:
    void PITrail(int direction, const QString &message);
    void DirList(const QString &entry);
    void StartTransfer();
    void Transfer(qint64 bytes);
    void EndTransfer();
    void Error(int code, const QString &description);

    SessionLog &m_log;
    QStringListModel &m_listing;
    bool m_firstProgress = false;
    int m_progressRow = -1; // the count line of the running transfer
};

} // namespace wf
