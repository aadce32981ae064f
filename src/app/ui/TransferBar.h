#pragma once

#include "net/TransferMeter.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace wf {

class FileHasher;
class FtpClient;

// The progress of the running download or upload, for the window's status
// bar: the file, bytes of total, percentage, rate and time left, beside a
// bar. Shown while a transfer of a watched client runs, hidden otherwise.
class TransferBar : public QWidget
{
    Q_OBJECT

public:
    explicit TransferBar(QWidget *parent = nullptr);

    // Follows the transfers of `client`.
    void watch(FtpClient &client);
    // Follows the checksums `hasher` computes on its worker thread.
    void watch(FileHasher &hasher);

    // What the bar says, as shown in its label.
    QString text() const;
    // The bar's value, 0 to 100; -1 while the total is not known.
    int percent() const { return m_meter.percent(); }

private:
    void started(const QString &name);
    void progressed(qint64 bytes, qint64 total);
    void ended();

    TransferMeter m_meter;
    QElapsedTimer m_clock;
    QLabel *m_label;
    QProgressBar *m_bar;
};

} // namespace wf
