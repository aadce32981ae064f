/*
 * Checks how the application settings file is written and read back: an Application element
 * holding LastFile and, when they are set, VerifyAfterSending and the two log panel widths. Each
 * test writes one path in a temporary folder, either through SaveAppSettingsFile or as hand-made
 * XML through fileWith. It then reads the file with LoadAppSettingsFile, whose optional
 * out-pointers return the flag and the widths. Output is compared byte for byte with the
 * wfdefault.wfa fixture, so any element added to the writer must stay absent while its value is at
 * its default.
 */
#include "model/AppSettingsFile.h"

#include "ScriptedPrompts.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

namespace {} // namespace

class TestAppSettingsFile : public QObject
{
    Q_OBJECT

private:
    // All tests use this one name, so a file left by one test is still there for the next; each
    // test writes the path before reading it, which keeps results independent of test order.
    QString path() const { return m_dir.filePath(QStringLiteral("Wrenfold.wfa")); }

    // Writes the given tree to the shared path through the test helper and returns that path, so
    // the call can be passed straight to LoadAppSettingsFile.
    QString fileWith(const QByteArray &tree) { return testfiles::writeXmlFile(path(), tree); }

    // With QTemporaryDir's default auto-remove, the folder and its files go away when the test
    // object is destroyed.
    QTemporaryDir m_dir;

private slots:
    void writtenExactly()
    {
        ScriptedPrompts prompts;
        // Without the optional flag and widths, the file must equal the fixture exactly,
        // declaration included.
        wf::SaveAppSettingsFile(path(), QStringLiteral("WFDefault"), prompts);
        QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("wfdefault.wfa"));
        QCOMPARE(wf::LoadAppSettingsFile(path()), QStringLiteral("WFDefault"));

        // An empty name still writes LastFile, as an empty element, and reads back as an empty
        // string rather than failing.
        wf::SaveAppSettingsFile(path(), QString(), prompts);
        QCOMPARE(testfiles::readBytes(path()),
                 testfiles::kDeclaration + "<LocalSettings><Application><LastFile/></Application></LocalSettings>");
        QCOMPARE(wf::LoadAppSettingsFile(path()), QString());
    }

    // Off, the element is not written at all, so the file is the one the
    // test above checks byte for byte.
    void verifyAfterSendingOnlyWhenOn()
    {
        ScriptedPrompts prompts;
        // Passing true adds VerifyAfterSending, with the text True, right after LastFile; that
        // order inside Application is part of the bytes compared.
        wf::SaveAppSettingsFile(path(), QStringLiteral("WFDefault"), prompts, true);
        QCOMPARE(testfiles::readBytes(path()),
                 testfiles::kDeclaration +
                     "<LocalSettings><Application><LastFile>WFDefault</LastFile>"
                     "<VerifyAfterSending>True</VerifyAfterSending></Application></LocalSettings>");
        // Starts false, so the check can only pass if the loader sets it.
        bool verify = false;
        QCOMPARE(wf::LoadAppSettingsFile(path(), &verify), QStringLiteral("WFDefault"));
        QVERIFY(verify);

        // Writing false over the same file must drop the element again, and the next load must
        // clear the flag that the previous load set.
        wf::SaveAppSettingsFile(path(), QStringLiteral("WFDefault"), prompts, false);
        QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("wfdefault.wfa"));
        QCOMPARE(wf::LoadAppSettingsFile(path(), &verify), QStringLiteral("WFDefault"));
        QVERIFY(!verify);
    }

    // The reader matches both the element name and the text True without regard to case; any other
    // text, an empty element or no element at all counts as off.
    void verifyAfterSendingIsRead_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << QByteArray("<VerifyAfterSending>True</VerifyAfterSending>") << true;
        QTest::newRow("letter case aside") << QByteArray("<verifyaftersending>TRUE</verifyaftersending>") << true;
        QTest::newRow("False") << QByteArray("<VerifyAfterSending>False</VerifyAfterSending>") << false;
        QTest::newRow("empty") << QByteArray("<VerifyAfterSending/>") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void verifyAfterSendingIsRead()
    {
        QFETCH(QByteArray, element);
        QFETCH(bool, on);
        // Seeded with the opposite of the expected value, so every row proves that the loader
        // writes the flag, including writing false when the element is missing.
        bool verify = !on;
        QCOMPARE(wf::LoadAppSettingsFile(fileWith("<LocalSettings><Application><LastFile>Shop</LastFile>" + element +
                                                  "</Application></LocalSettings>"),
                                         &verify),
                 QStringLiteral("Shop"));
        QCOMPARE(verify, on);
    }

    // A panel the user never moved writes nothing, so an untouched file is
    // the one checked byte for byte above; a moved one is read back.
    void logPanelWidthsOnlyWhenMoved_data()
    {
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("upload");
        QTest::addColumn<QByteArray>("elements");
        QTest::newRow("neither moved") << 0 << 0 << QByteArray();
        // Each width above 0 becomes its own element after LastFile, with Main before Upload.
        QTest::newRow("Main tab moved") << 310 << 0 << QByteArray("<MainLogWidth>310</MainLogWidth>");
        QTest::newRow("Upload Files tab moved") << 0 << 95 << QByteArray("<UploadLogWidth>95</UploadLogWidth>");
        QTest::newRow("both moved") << 220 << 400
                                    << QByteArray(
                                           "<MainLogWidth>220</MainLogWidth><UploadLogWidth>400</UploadLogWidth>");
    }

    void logPanelWidthsOnlyWhenMoved()
    {
        QFETCH(int, main);
        QFETCH(int, upload);
        QFETCH(QByteArray, elements);
        ScriptedPrompts prompts;
        // The flag is false here, so only the widths can make the output differ from the fixture.
        wf::SaveAppSettingsFile(path(), QStringLiteral("WFDefault"), prompts, false, {main, upload});
        if (elements.isEmpty())
            QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("wfdefault.wfa"));
        else
            QCOMPARE(testfiles::readBytes(path()), testfiles::kDeclaration +
                                                       "<LocalSettings><Application><LastFile>WFDefault</LastFile>" +
                                                       elements + "</Application></LocalSettings>");
        // Seeded with -1, so a width the file lacks must be set to 0 by the loader, not left as it
        // was.
        wf::LogPanelWidths read{-1, -1};
        QCOMPARE(wf::LoadAppSettingsFile(path(), nullptr, &read), QStringLiteral("WFDefault"));
        QCOMPARE(read, (wf::LogPanelWidths{main, upload}));
    }

    // A width that is not a whole number above 0 leaves the panel at its
    // usual width.
    void logPanelWidthThatIsNoWidth()
    {
        // Covers zero, a negative, a non-number, empty text and a value too big for an int; the
        // lower-case element name also shows that width names are matched without regard to case.
        for (const QByteArray text : {"0", "-40", "wide", "", "99999999999"}) {
            wf::LogPanelWidths read{-1, -1};
            wf::LoadAppSettingsFile(fileWith("<LocalSettings><Application><LastFile>Shop</LastFile><mainlogwidth>" +
                                             text +
                                             "</mainlogwidth><UploadLogWidth>300</UploadLogWidth>"
                                             "</Application></LocalSettings>"),
                                    nullptr, &read);
            // The Upload width in the same file still reads as 300, so a bad Main width is dropped
            // on its own instead of failing the load.
            QCOMPARE(read, (wf::LogPanelWidths{0, 300}));
        }
    }

    void lastFileIsReducedToBareName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("bare") << "Shop"
                              << "Shop";
        QTest::newRow("Windows path") << "C:\\Sites\\Shop.wfs"
                                      << "Shop";
        QTest::newRow("drive only") << "D:Shop.wfs"
                                    << "Shop";
        QTest::newRow("full stop in the name") << "Shop.v2"
                                               << "Shop";
        QTest::newRow("two full stops") << "a.b.c"
                                        << "a.b";
        QTest::newRow("Unix path") << "/home/me/Shop.wfs"
                                   << "Shop";
        QTest::newRow("climbing out") << "../../etc/passwd"
                                      << "passwd";
        QTest::newRow("folder only") << "C:\\Sites\\"
                                     << "";
        QTest::newRow("markup") << "A&B <1>"
                                << "A&B <1>";
        QTest::newRow("outside Windows-1252") << QString::fromUcs4(U"\u03a9mega") << QString::fromUcs4(U"\u03a9mega");
    }

    void lastFileIsReducedToBareName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        ScriptedPrompts prompts;
        wf::SaveAppSettingsFile(path(), text, prompts);
        QCOMPARE(wf::LoadAppSettingsFile(path()), name);
    }

    void readingRules()
    {
        // The root's name is not looked at; the last LastFile wins.
        QCOMPARE(wf::LoadAppSettingsFile(fileWith("<Other><Application><LastFile>One</LastFile></Application>"
                                                  "<Application><lastfile>Two</lastfile></Application>"
                                                  "<Application/></Other>")),
                 QStringLiteral("Two"));
        // "Application" in other letter case is passed over.
        QCOMPARE(wf::LoadAppSettingsFile(fileWith("<LocalSettings><application><LastFile>One</LastFile></application>"
                                                  "</LocalSettings>")),
                 QString());
        // A missing file is not an error; it reads as an empty name.
        QCOMPARE(wf::LoadAppSettingsFile(m_dir.filePath(QStringLiteral("Missing.wfa"))), QString());
        // errorOf gives the text of the error the call raises; a file cut off before its end tags
        // fails with a message containing this phrase.
        QVERIFY(errorOf([&] {
                    wf::LoadAppSettingsFile(fileWith("<LocalSettings><Application>"));
                }).contains(QStringLiteral("is not a well-formed XML document")));
    }

    void failedWriteKeepsEarlierFile()
    {
        // The lambda runs the save with whichever prompts the helper passes in, so the helper
        // controls what the user is asked during the write.
        testfiles::verifyFailedWriteKeepsEarlierFile(path(), [&](wf::UserPrompts &prompts) {
            wf::SaveAppSettingsFile(path(), QStringLiteral("WFDefault"), prompts);
        });
    }
};

// Runs the tests with a core application object only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestAppSettingsFile)
#include "tst_appsettingsfile.moc"
