#include "net/TransferMeter.h"

#include <algorithm>

#include <QStringList>

namespace wf {

namespace {

// The rate is taken over this span: long enough to even out the bursts of
// a network, short enough to follow a change of speed.
constexpr qint64 kRateWindowMs = 5000;
// Below this span of readings a rate would be a guess.
constexpr qint64 kShortestRateSpanMs = 500;

} // namespace

void TransferMeter::start(const QString &name, qint64 nowMs)
{
    m_name = name;
    m_readings = {{nowMs, 0}};
    m_bytes = 0;
    m_total = -1;
    m_running = true;
}

void TransferMeter::update(qint64 bytes, qint64 total, qint64 nowMs)
{
    m_bytes = bytes;
    m_total = total;
    m_readings.append({nowMs, bytes});
    // Keep one reading at or before the window's start, so that the span
    // covers the whole window.
    while (m_readings.size() > 2 && m_readings.at(1).ms <= nowMs - kRateWindowMs)
        m_readings.removeFirst();
}

int TransferMeter::percent() const
{
    if (m_total <= 0)
        return m_total == 0 ? 100 : -1;
    return int(qBound(qint64(0), m_bytes * 100 / m_total, qint64(100)));
}

qint64 TransferMeter::bytesPerSecond() const
{
    if (m_readings.size() < 2)
        return -1;
    const Reading &first = m_readings.first();
    const Reading &last = m_readings.last();
    const qint64 span = last.ms - first.ms;
    if (span < kShortestRateSpanMs)
        return -1;
    return (last.bytes - first.bytes) * 1000 / span;
}

qint64 TransferMeter::secondsLeft() const
{
    const qint64 rate = bytesPerSecond();
    // Once every byte has moved, what is left is the server's to say, not a
    // time this meter can tell.
    if (m_total < 0 || rate <= 0 || m_bytes >= m_total)
        return -1;
    const qint64 left = qMax<qint64>(0, m_total - m_bytes);
    return (left + rate - 1) / rate;
}

QString TransferMeter::text() const
{
    QString line = m_name + QStringLiteral(": ") + readableSize(m_bytes);
    if (m_total >= 0)
        line += QStringLiteral(" of %1 (%2%)").arg(readableSize(m_total)).arg(percent());
    const qint64 rate = bytesPerSecond();
    if (rate >= 0)
        line += QStringLiteral(", %1/s").arg(readableSize(rate));
    const qint64 left = secondsLeft();
    if (left >= 0)
        line += QStringLiteral(", %1 left").arg(readableDuration(left));
    return line;
}

QString readableSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 Bytes").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

QString readableDuration(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString readableElapsed(qint64 ms)
{
    if (ms < 9950)
        return QStringLiteral("%1 s").arg(double(std::max<qint64>(ms, 0)) / 1000, 0, 'f', 1);
    return readableDuration((ms + 500) / 1000);
}

} // namespace wf
