/*
 * Tests the conversion between text and Windows-1252 bytes: all 256 byte values survive a decode
 * and re-encode, and each data row gives the bytes one text encodes to.
 */
#include "base/Windows1252.h"

#include <QTest>

class TestWindows1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteSurvivesARoundTrip()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        QCOMPARE(wf::toWindows1252(wf::fromWindows1252(all)), all);
    }

    void characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "a<&>" << QByteArray("a<&>");
        QTest::newRow("latin-1") << QString(QChar(0xE9)) << QByteArray("\xE9");
        QTest::newRow("euro") << QString(QChar(0x20AC)) << QByteArray("\x80");
        QTest::newRow("undefined 0x81 as control") << QString(QChar(0x81)) << QByteArray("\x81");
        // A character the code page lacks becomes a decimal character reference; one outside the
        // BMP gives a single reference for its whole code point, not one per UTF-16 half.
        QTest::newRow("greek, not held") << QString(QChar(0x3A9)) << QByteArray("&#937;");
        QTest::newRow("outside the BMP") << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x&#128512;y");
    }

    void characters()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(wf::toWindows1252(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
