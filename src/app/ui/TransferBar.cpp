#include "app/ui/TransferBar.h"

#include "command/FileHasher.h"
#include "net/FtpClient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace wf {

TransferBar::TransferBar(QWidget *parent) : QWidget(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("transferBar"));
    m_label->setObjectName(QStringLiteral("transferText"));
    m_bar->setObjectName(QStringLiteral("transferProgress"));
    m_bar->setMaximumWidth(240);
    m_bar->setTextVisible(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_bar);
    m_clock.start();
    hide();
}

void TransferBar::watch(FtpClient &client)
{
    connect(&client, &FtpClient::transferStarted, this, [this, &client] { started(client.transferName()); });
    connect(&client, &FtpClient::transferProgress, this, &TransferBar::progressed);
    connect(&client, &FtpClient::transferEnded, this, &TransferBar::ended);
    connect(&client, &FtpClient::error, this, &TransferBar::ended);
}

void TransferBar::watch(FileHasher &hasher)
{
    connect(&hasher, &FileHasher::started, this,
            [this](const QString &name) { started(QStringLiteral("Checksum of ") + name); });
    connect(&hasher, &FileHasher::progress, this, &TransferBar::progressed);
    connect(&hasher, &FileHasher::ended, this, &TransferBar::ended);
}

QString TransferBar::text() const
{
    return m_label->text();
}

void TransferBar::started(const QString &name)
{
    m_meter.start(name, m_clock.elapsed());
    m_label->setText(m_meter.text());
    // Busy until the first count tells whether the total is known.
    m_bar->setRange(0, 0);
    show();
}

void TransferBar::progressed(qint64 bytes, qint64 total)
{
    if (!m_meter.isRunning())
        return;
    m_meter.update(bytes, total, m_clock.elapsed());
    m_label->setText(m_meter.text());
    const int percent = m_meter.percent();
    if (percent < 0) {
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
    }
}

void TransferBar::ended()
{
    m_meter.stop();
    hide();
}

} // namespace wf
