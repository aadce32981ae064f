#pragma once

#include "net/TransferMeter.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace wf {

class FileHasher;
class FtpClient;

// The progress of the running download or upload, for the window's status
// bar: the step of Publish that runs, the file as the user knows it (never
// the temporary name it is sent under), bytes of total, percentage, rate and
// time left, beside a bar and a Cancel button. Once a sending's bytes are
// all out, it says that the server is still to confirm them (the size check
// and the rename follow) until the next transfer or the end of the command.
// Shown while a command of a watched client runs a transfer or a step,
// hidden otherwise.
class TransferBar : public QWidget
{
    Q_OBJECT

public:
    explicit TransferBar(QWidget *parent = nullptr);

    // Follows the transfers of `client`.
    void watch(FtpClient &client);
    // Follows the checksums `hasher` computes on its worker thread.
    void watch(FileHasher &hasher);

    // The step of a command in several steps ("Publish: 3 of 5, Change
    // File"), shown before the transfer until commandEnded().
    void setStep(const QString &step);
    // The command ended: whatever it was waiting for is over.
    void commandEnded();

    // What the bar says, as shown in its label (the step, then the transfer).
    QString text() const;
    // The bar's value, 0 to 100; -1 while the total is not known.
    int percent() const { return m_meter.percent(); }

signals:
    // The Cancel button was pressed.
    void cancelRequested();

private:
    void started(const QString &name, bool sending);
    void progressed(qint64 bytes, qint64 total);
    void ended();
    void failed();
    void showText();
    // The sending's bytes are all out, and the server is still to confirm them.
    void showWaiting();

    TransferMeter m_meter;
    QElapsedTimer m_clock;
    QString m_step;
    bool m_sending = false; // the running transfer sends a copy that the server then confirms
    bool m_waiting = false; // all sent; the server has still to confirm
    QLabel *m_label;
    QProgressBar *m_bar;
    QToolButton *m_cancel;
};

} // namespace wf
