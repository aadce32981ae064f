#include "net/TransferMeter.h"

#include <QTest>

using wf::TransferMeter;
using Readings = QList<QPair<qint64, qint64>>; // (ms, bytes)

class TestTransferMeter : public QObject
{
    Q_OBJECT

private slots:
    // Readings as (ms, bytes) pairs after a start at 0 ms, of a file of
    // `total` bytes: the line a person reads. The rate is taken over the
    // last five seconds, and only once half a second of readings is in.
    void text_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QString>("text");
        QTest::newRow("just started") << qint64(4096) << Readings{} << "a.zip: 0 Bytes";
        QTest::newRow("too soon for a rate")
            << qint64(4096) << Readings{{100, 1024}} << "a.zip: 1.0 KB of 4.0 KB (25%)";
        QTest::newRow("steady") << qint64(10 << 20) << Readings{{1000, 1 << 20}, {2000, 2 << 20}}
                                << "a.zip: 2.0 MB of 10.0 MB (20%), 1.0 MB/s, 8 s left";
        QTest::newRow("total unknown") << qint64(-1) << Readings{{1000, 512 * 1024}} << "a.zip: 512.0 KB, 512.0 KB/s";
        QTest::newRow("rate of the last five seconds")
            << qint64(100 << 20) << Readings{{1000, 10 << 20}, {6000, 15 << 20}, {11000, 20 << 20}}
            << "a.zip: 20.0 MB of 100.0 MB (20%), 1.0 MB/s, 1 min 20 s left";
        QTest::newRow("stalled") << qint64(4096) << Readings{{1000, 1024}, {7000, 1024}}
                                 << "a.zip: 1.0 KB of 4.0 KB (25%), 0 Bytes/s";
        QTest::newRow("empty file") << qint64(0) << Readings{{600, 0}} << "a.zip: 0 Bytes of 0 Bytes (100%), 0 Bytes/s";
        QTest::newRow("hours left") << qint64(4LL << 30) << Readings{{1000, 100 * 1024}}
                                    << "a.zip: 100.0 KB of 4.0 GB (0%), 100.0 KB/s, 11 h 39 min left";
    }

    void text()
    {
        QFETCH(qint64, total);
        QFETCH(Readings, readings);
        QFETCH(QString, text);
        TransferMeter meter;
        meter.start("a.zip", 0);
        for (const auto &[ms, bytes] : readings)
            meter.update(bytes, total, ms);
        QCOMPARE(meter.text(), text);
    }

    void readableSizes()
    {
        QCOMPARE(wf::readableSize(0), "0 Bytes");
        QCOMPARE(wf::readableSize(1023), "1023 Bytes");
        QCOMPARE(wf::readableSize(1024), "1.0 KB");
        QCOMPARE(wf::readableSize(1536), "1.5 KB");
        QCOMPARE(wf::readableSize(40LL << 20), "40.0 MB");
        QCOMPARE(wf::readableSize(3LL << 40), "3.0 TB");
        QCOMPARE(wf::readableDuration(59), "59 s");
        QCOMPARE(wf::readableDuration(65), "1 min 05 s");
        QCOMPARE(wf::readableDuration(7260), "2 h 01 min");
    }

    // A new transfer starts from nothing: no rate or total of the last one.
    void startForgetsTheLastTransfer()
    {
        TransferMeter meter;
        meter.start("a.zip", 0);
        meter.update(1 << 20, 2 << 20, 1000);
        meter.start("b.zip", 2000);
        QCOMPARE(meter.text(), "b.zip: 0 Bytes");
        QCOMPARE(meter.percent(), -1);
    }
};

QTEST_GUILESS_MAIN(TestTransferMeter)
#include "tst_transfermeter.moc"
