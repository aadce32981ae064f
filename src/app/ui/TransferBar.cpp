/*
 * Status-bar widget that follows FtpClient and FileHasher signals through a TransferMeter timed by
 * one shared clock. started() restarts the meter, progressed() feeds it counts and sets the bar,
 * and ended() and failed() stop it. showText() rebuilds the label from the step, the waiting flag
 * and the meter on each change. While a step is set the widget stays visible between transfers,
 * until commandEnded() clears the step and hides it.
 */
#include "app/ui/TransferBar.h"

#include "command/FileHasher.h"
#include "net/FtpClient.h"
#include "net/ServerReplace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace wf {

TransferBar::TransferBar(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)), m_cancel(new QToolButton(this))
{
    setObjectName(QStringLiteral("transferBar"));
    m_label->setObjectName(QStringLiteral("transferText"));
    m_bar->setObjectName(QStringLiteral("transferProgress"));
    m_bar->setMaximumWidth(240);
    m_bar->setTextVisible(true);
    m_cancel->setObjectName(QStringLiteral("transferCancel"));
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->setToolTip(QStringLiteral("Stop the running transfer; the page on the server stays as it is"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QToolButton::clicked, this, &TransferBar::cancelRequested);
    // Started once; the meter is given its elapsed values, never a fresh timer per transfer.
    m_clock.start();
    hide();
}

void TransferBar::watch(FtpClient &client)
{
    // Every upload of Wrenfold goes to a temporary copy that the server is
    // then asked to confirm and rename (see replaceOnServer()).
    connect(&client, &FtpClient::transferStarted, this, [this, &client] {
        const QString &name = client.transferName();
        // sending is true only when the shown name differs from the transfer name's last path
        // segment. For example, "www/index.html" shown as "index.html" gives false.
        started(shownNameOf(name), shownNameOf(name) != name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    });
    connect(&client, &FtpClient::transferProgress, this, &TransferBar::progressed);
    connect(&client, &FtpClient::transferEnded, this, &TransferBar::ended);
    connect(&client, &FtpClient::error, this, &TransferBar::failed);
}

void TransferBar::watch(FileHasher &hasher)
{
    connect(&hasher, &FileHasher::started, this,
            [this](const QString &name) { started(QStringLiteral("Checksum of ") + name, false); });
    connect(&hasher, &FileHasher::progress, this, &TransferBar::progressed);
    // A checksum has nothing to confirm, so its end takes the failed() path. That path stops the
    // meter and hides the bar, and it keeps the widget only while a step is set.
    connect(&hasher, &FileHasher::ended, this, &TransferBar::failed);
}

void TransferBar::setStep(const QString &step)
{
    m_step = step;
    showText();
    show();
}

void TransferBar::commandEnded()
{
    m_step.clear();
    m_meter.stop();
    // Otherwise the waiting state lasts until the next started().
    m_waiting = false;
    hide();
}

QString TransferBar::text() const
{
    return m_label->text();
}

void TransferBar::started(const QString &name, bool sending)
{
    m_meter.start(name, m_clock.elapsed());
    m_sending = sending;
    m_waiting = false;
    showText();
    // Busy until the first count tells whether the total is known.
    m_bar->setRange(0, 0);
    m_bar->show();
    show();
}

void TransferBar::progressed(qint64 bytes, qint64 total)
{
    // Counts that come before any start, or after ended() or failed(), are ignored so that they
    // cannot bring the display back.
    if (!m_meter.isRunning())
        return;
    m_meter.update(bytes, total, m_clock.elapsed());
    const int percent = m_meter.percent();
    // A negative percent means the total is unknown, so the bar goes back to busy.
    if (percent < 0) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
    }
    // A sending at 5000 of 5000 bytes switches to the waiting text before its transferEnded
    // arrives. A total of -1 never does.
    if (m_sending && total >= 0 && bytes >= total)
        showWaiting();
    else
        showText();
}

void TransferBar::ended()
{
    // A sending's copy is still to be checked and renamed by the server.
    if (m_sending && m_meter.isRunning()) {
        m_meter.stop();
        showWaiting();
        return;
    }
    failed();
}

void TransferBar::failed()
{
    m_meter.stop();
    m_waiting = false;
    m_bar->hide();
    showText();
    // The widget is kept only while a step is set.
    setVisible(!m_step.isEmpty());
}

void TransferBar::showText()
{
    QStringList parts;
    if (!m_step.isEmpty())
        parts << m_step;
    if (m_waiting)
        parts << m_meter.name() + QStringLiteral(": sent, waiting for the server to confirm");
    else if (m_meter.isRunning())
        parts << m_meter.text();
    m_label->setText(parts.join(QStringLiteral(" - ")));
    // Cancel is offered while the meter runs or the server's confirmation is awaited.
    m_cancel->setVisible(m_meter.isRunning() || m_waiting);
}

void TransferBar::showWaiting()
{
    m_waiting = true;
    // A full bar replaces any busy indicator while waiting.
    m_bar->setRange(0, 100);
    m_bar->setValue(100);
    showText();
}

} // namespace wf
