/*
 * Checks that wf::wipe empties a QString and a QByteArray while other copies that shared their
 * bytes keep the password, and that copying or assigning a wf::FtpLogOn carries the password
 * across, with the original still holding it after the copy is gone.
 */
#include "base/SecretText.h"
#include "net/FtpClient.h"

#include <QTest>

// Clearing the password where it stood must never clear another copy of it:
// Qt's texts share their bytes between copies.
class TestSecretText : public QObject
{
    Q_OBJECT

private slots:
    void wipingOneCopyKeepsTheOthers()
    {
        QString text = QStringLiteral("Zq8-secret");
        // detach() gives the text heap bytes of its own, so the copy made next shares them with it
        // rather than with the literal's static data.
        text.detach();
        const QString copy = text;
        QByteArray bytes = text.toUtf8();
        const QByteArray bytesCopy = bytes;
        wf::wipe(text);
        wf::wipe(bytes);
        QVERIFY(text.isEmpty());
        QVERIFY(bytes.isEmpty());
        QCOMPARE(copy, QStringLiteral("Zq8-secret"));
        QCOMPARE(bytesCopy, QByteArray("Zq8-secret"));
    }

    void logOnCopiesKeepThePassword()
    {
        wf::FtpLogOn account;
        account.password = QStringLiteral("Zq8-secret");
        {
            const wf::FtpLogOn copy = account;
            QCOMPARE(copy.password, account.password);
        }
        QCOMPARE(account.password, QStringLiteral("Zq8-secret"));
        wf::FtpLogOn assigned;
        assigned = account;
        QCOMPARE(assigned.password, QStringLiteral("Zq8-secret"));
    }
};

QTEST_GUILESS_MAIN(TestSecretText)
#include "tst_secrettext.moc"
