#pragma once

#include <QList>
#include <QString>

namespace wf {

// Follows one transfer for a person watching it: the file, how many bytes of
// how many have moved, the rate over the last few seconds and the time left
// at that rate. The caller gives the time of each reading (milliseconds on
// any steady clock), so the sums do not depend on a clock of their own.
class TransferMeter
{
public:
    // A new transfer of the file `name` begins at `nowMs`.
    void start(const QString &name, qint64 nowMs);
    // `bytes` have moved by `nowMs`, of `total` (-1: not known).
    void update(qint64 bytes, qint64 total, qint64 nowMs);

    bool isRunning() const { return m_running; }
    void stop() { m_running = false; }

    const QString &name() const { return m_name; }
    qint64 bytes() const { return m_bytes; }
    qint64 total() const { return m_total; }
    // 0 to 100; -1 when the total is not known.
    int percent() const;
    // Bytes per second over the last few seconds; -1 until a rate can be told.
    qint64 bytesPerSecond() const;
    // Seconds until the end at the current rate; -1 when that cannot be told,
    // and once every byte has moved (the server has still to confirm them).
    qint64 secondsLeft() const;

    // One line: "Files.html: 12.5 MB of 40.0 MB (31%), 1.2 MB/s, 23 s left",
    // with what is not known left out.
    QString text() const;

private:
    struct Reading
    {
        qint64 ms;
        qint64 bytes;
    };
    QString m_name;
    QList<Reading> m_readings; // of the last few seconds, oldest first
    qint64 m_bytes = 0;
    qint64 m_total = -1;
    bool m_running = false;
};

// A size for people: "512 Bytes", "12.5 KB", "1.2 MB", "3.4 GB" (1 KB = 1024 bytes).
QString readableSize(qint64 bytes);

// A duration for people: "45 s", "3 min 05 s", "2 h 10 min".
QString readableDuration(qint64 seconds);

// How long a step took, for its summary line: tenths of a second below ten
// seconds ("0.4 s", "7.5 s"), else as readableDuration() ("27 s").
QString readableElapsed(qint64 ms);

} // namespace wf
