/*
 * Tests reading and writing setup files with wf::LoadSetupFile and wf::SaveSetupFile against
 * settings tables built by SetDefaultSettings. The helpers build tables and files: itemsWithOne
 * gives an items table with one row, so a test can tell a load that empties the items from one
 * that leaves them. writtenAndRead saves a table and loads the file into a fresh one. The cases
 * cover the exact bytes and permissions of a written file, yes/no parsing, password scrambling and
 * escaping, and which names and widths a reader honours. They also check that refused reads and
 * failed writes leave the tables and earlier files as they were.
 */
#include "base/Windows1252.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "model/SetupFile.h"

#include "ScriptedPrompts.h"
#include "TableContents.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using wf::DataTable;

namespace {

// Every default table in these tests is built with this one program folder.
const QString kProgramFolder = QStringLiteral("/opt/wrenfold/");

// Takes ownership of the table that newSettingsTable returns, so each test's table is deleted when
// the test ends.
std::unique_ptr<DataTable> newSettings()
{
    return std::unique_ptr<DataTable>(wf::newSettingsTable());
}

std::unique_ptr<DataTable> defaultSettings()
{
    auto t = newSettings();
    wf::SetDefaultSettings(*t, kProgramFolder);
    return t;
}

// The one posted row exists so that a load can be seen to empty the items: a row count of 0 after
// the load shows they were emptied, and 1 shows they were left.
std::unique_ptr<DataTable> itemsWithOne()
{
    auto t = std::unique_ptr<DataTable>(wf::newItemsTable());
    t->insert();
    t->setInteger(u"Order", 1);
    t->setText(u"Title", QStringLiteral("kept"));
    t->post();
    return t;
}

// Edits the current row, so the table must already have one; defaultSettings provides it.
void setField(DataTable &t, const QString &field, const QVariant &value)
{
    t.edit();
    t.setValue(t.field(field), value);
    t.post();
}

// A password of `length` characters whose scrambled form is `target` at
// every position (or the key character itself, where that equals it).
QString passwordScramblingTo(char target, int length)
{
    const QByteArray key(wf::kScrambleKey);
    QByteArray password;
    for (int i = 0; i < length; ++i) {
        // Takes key bytes from the last one backwards, wrapping every key.size() characters:
        // position 0 and position key.size() both use the last key byte.
        const char k = key[key.size() - 1 - i % key.size()];
        // XOR by the same key byte undoes this, so the scrambled character comes out as target.
        // Where target equals the key byte, the character is kept, because equal characters are
        // left unscrambled.
        password += target == k ? target : static_cast<char>(target ^ k);
    }
    // Turns the bytes into text that gives back these same bytes when it is encoded to
    // Windows-1252 again.
    return wf::fromWindows1252(password);
}

} // namespace

class TestSetupFile : public QObject
{
    Q_OBJECT

private:
    QString path(const QString &name = QStringLiteral("Test.wfs")) const { return m_dir.filePath(name); }

    // A setup file holding the declaration and `tree`.
    QString fileWith(const QByteArray &tree, const QString &name = QStringLiteral("Test.wfs"))
    {
        return testfiles::writeXmlFile(path(name), tree);
    }

    // Reads a setup file holding `tree` into `settings`, which must accept it;
    // the items read alongside are checked to be emptied.
    void load(const QByteArray &tree, DataTable &settings)
    {
        ScriptedPrompts prompts;
        auto items = itemsWithOne();
        QVERIFY(wf::LoadSetupFile(fileWith(tree), settings, *items, prompts));
        QCOMPARE(items->rowCount(), 0);
    }

    // Writes `settings` and reads the file back into a fresh table.
    std::unique_ptr<DataTable> writtenAndRead(const DataTable &settings)
    {
        ScriptedPrompts prompts;
        wf::SaveSetupFile(path(), settings, prompts);
        auto read = newSettings();
        auto items = itemsWithOne();
        // QVERIFY cannot be used in a function that returns a value, so a refused file aborts the
        // run instead.
        if (!wf::LoadSetupFile(path(), *read, *items, prompts))
            qFatal("setup file refused");
        return read;
    }

    // QTest runs every slot on one object, so all test functions share this folder, and each write
    // of Test.wfs replaces the one before it.
    QTemporaryDir m_dir;

private slots:
    void newSetupIsWrittenExactly();
    void newSetupReadsBack();
    void overwrittenFileBecomesOwnerOnly();
    void yesNoReadings_data();
    void yesNoReadings();
    void scrambleText_data();
    void scrambleText();
    void passwordsSurviveWriteAndRead_data();
    void passwordsSurviveWriteAndRead();
    void passwordAsWrittenInTheFile();
    void readingRules_data();
    void readingRules();
    void otherRootIsRefused();
    void indentedFileReadsAsCompact();
    void missingValuesKeepTheirValues();
    void linkChoiceAndListOrderAreKept();
    void checksumTagPairOnlyWhenChanged();
    void textOutsideWindows1252RoundTrips();
    void failedReadChangesNothing_data();
    void failedReadChangesNothing();
    void failedWriteKeepsEarlierFile();
    void noFileIsNoError();
};

void TestSetupFile::newSetupIsWrittenExactly()
{
    ScriptedPrompts prompts;
    auto settings = defaultSettings();
    wf::SaveSetupFile(path(), *settings, prompts);
    // The written file must match the fixture byte for byte; any change to the writer's layout or
    // defaults shows up here.
    QCOMPARE(testfiles::readBytes(path()), testfiles::fixture("new_setup.wfs"));
#ifdef Q_OS_UNIX
    // On Unix the user bits mirror the owner bits for the file's own user, so they are masked out.
    // What remains must be exactly owner read and write, with no group, other or execute bits.
    QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
#endif
    QVERIFY(prompts.verifyAllUsed());
}

void TestSetupFile::newSetupReadsBack()
{
    ScriptedPrompts prompts;
    auto read = newSettings();
    auto items = itemsWithOne();
    // WF_TEST_DATA is the test data folder, the same folder the fixture in
    // newSetupIsWrittenExactly comes from.
    QVERIFY(wf::LoadSetupFile(QStringLiteral(WF_TEST_DATA "/files/new_setup.wfs"), *read, *items, prompts));
    auto expected = defaultSettings();
    QCOMPARE(read->rowCount(), 1);
    // Each field in the settings definition is compared as text, so a field missing from the file
    // or read wrongly fails here.
    for (const wf::FieldDef &field : wf::settingsFields())
        QCOMPARE(read->text(field.name), expected->text(field.name));
    // A yes/no field without value comes back without value, not as no.
    QVERIFY(read->value(read->field(u"SectionTagShow")).isNull());
    QCOMPARE(items->rowCount(), 0);
}

void TestSetupFile::overwrittenFileBecomesOwnerOnly()
{
#ifdef Q_OS_UNIX
    QVERIFY(testfiles::writeBytes(path(), "old"));
    // The file starts out readable by group and others; saving over it must drop both.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ScriptedPrompts prompts;
    wf::SaveSetupFile(path(), *defaultSettings(), prompts);
    QVERIFY(!(QFile::permissions(path()) & (QFile::ReadGroup | QFile::ReadOther)));
#else
    QSKIP("owner-only permissions are a Unix notion here");
#endif
}

void TestSetupFile::yesNoReadings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("error");
    // Accepted spellings: "t", "TRUE" and "Tr" read as yes, "f" and "false" read as no, and an
    // empty element reads as no value.
    QTest::newRow("t") << QByteArray("t") << QVariant(true) << QString();
    QTest::newRow("TRUE") << QByteArray("TRUE") << QVariant(true) << QString();
    QTest::newRow("Tr") << QByteArray("Tr") << QVariant(true) << QString();
    QTest::newRow("f") << QByteArray("f") << QVariant(false) << QString();
    QTest::newRow("false") << QByteArray("false") << QVariant(false) << QString();
    QTest::newRow("empty") << QByteArray("") << QVariant() << QString();
    // Refused text raises this error and leaves FTPPassive at its default yes, as the value column
    // shows.
    QTest::newRow("yes") << QByteArray("yes") << QVariant(true)
                         << "tSettings: 'yes' is not a valid boolean value for field 'FTPPassive'";
    QTest::newRow("blank") << QByteArray(" ") << QVariant(true)
                           << "tSettings: ' ' is not a valid boolean value for field 'FTPPassive'";
}

void TestSetupFile::yesNoReadings()
{
    QFETCH(QByteArray, text);
    QFETCH(QVariant, value);
    QFETCH(QString, error);
    ScriptedPrompts prompts;
    auto settings = defaultSettings(); // FTPPassive is yes
    auto items = itemsWithOne();
    const QString file = fileWith("<Settings><FTPSetup><FTPPassive>" + text + "</FTPPassive></FTPSetup></Settings>");
    // errorOf yields the message raised by the load; an empty error column means the load must
    // raise none.
    QCOMPARE(errorOf([&] { wf::LoadSetupFile(file, *settings, *items, prompts); }), error);
    QCOMPARE(settings->value(settings->field(u"FTPPassive")), value);
}

void TestSetupFile::scrambleText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("scrambled");
    const QByteArray key(wf::kScrambleKey);
    QTest::newRow("password") << QByteArray("password") << key << QByteArray("\x1E\x04\x1F\x34\x0E\x1C\x01\x0B");
    // Text equal to the key characters it meets scrambles to itself.
    QTest::newRow("equal to the key it meets") << QByteArray("nelGyssoM") << key << QByteArray("nelGyssoM");
    QTest::newRow("key starts again") << QByteArray("aaaaaaaaaa") << key
                                      << QByteArray("\x0F\x04\x0D\x26\x18\x12\x12\x0E\x2C\x0F");
    QTest::newRow("high bytes") << QByteArray("\xFF\x80") << key << QByteArray("\x91\xE5");
    QTest::newRow("empty text") << QByteArray() << key << QByteArray();
    // With an empty key the text passes through unchanged.
    QTest::newRow("empty key") << QByteArray("abc") << QByteArray() << QByteArray("abc");
}

void TestSetupFile::scrambleText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, scrambled);
    QCOMPARE(wf::ScrambleText(text, key), scrambled);
    // Scrambling the scrambled bytes with the same key must give the text back, so the function is
    // its own inverse.
    QCOMPARE(wf::ScrambleText(scrambled, key), text);
}

void TestSetupFile::passwordsSurviveWriteAndRead_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("scrambledHolds");
    // For each character XML must escape, or a reader might trim as whitespace, a full
    // 60-character password is built whose scrambled form consists only of that character.
    for (const char c : QByteArray("\n\r<>&\"' \t")) {
        const QByteArray name = "60 characters scrambled to byte " + QByteArray::number(static_cast<int>(c));
        QTest::newRow(name.constData()) << passwordScramblingTo(c, 60) << QByteArray(1, c);
    }
    // An empty scrambledHolds makes the check at the start of the test pass for any password, so
    // these rows test only the write and read.
    QTest::newRow("markup in the password itself") << QStringLiteral("<&amp;>\"'") << QByteArray();
    // References typed as part of the password are no references: they come
    // back as typed, not resolved a second time.
    for (const char *typed : {"&#65;", "&amp;x", "&#300;x", "a&#x1F600;"})
        QTest::newRow(typed) << QString::fromLatin1(typed) << QByteArray();
    // Covers bytes 1 to 255 in chunks of at most 60, the password's stored width. The chunks start
    // at 1, 61, 121, 181 and 241, and the last one holds just the 15 bytes 241 to 255 because of
    // the cap at 256.
    for (int first = 1; first < 256; first += 60) {
        QByteArray bytes;
        for (int b = first; b < std::min(first + 60, 256); ++b)
            bytes += static_cast<char>(b);
        const QByteArray name = "bytes from " + QByteArray::number(first);
        QTest::newRow(name.constData()) << wf::fromWindows1252(bytes) << QByteArray();
    }
    QTest::newRow("outside Windows-1252") << QString::fromUcs4(U"p\u00e4ss \u03a9 \U0001F600") << QByteArray();
    // A password at the full 60-character width made entirely of characters with no Windows-1252
    // byte.
    QTest::newRow("60 characters outside Windows-1252") << QString(60, QChar(0x3A9)) << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestSetupFile::passwordsSurviveWriteAndRead()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, scrambledHolds);
    // Confirms that the row's password really scrambles to bytes containing the awkward character
    // before its round trip is tested.
    QVERIFY(wf::ScrambleText(wf::toWindows1252(password), wf::kScrambleKey).contains(scrambledHolds));
    auto settings = defaultSettings();
    setField(*settings, QStringLiteral("FTPPassword"), password);
    // The table keeps the password exactly as set, so any change seen after the round trip comes
    // from the file.
    QCOMPARE(settings->text(u"FTPPassword"), password);
    QCOMPARE(writtenAndRead(*settings)->text(u"FTPPassword"), password);
}

void TestSetupFile::passwordAsWrittenInTheFile()
{
    const auto writtenPassword = [&](const QString &password) {
        auto settings = defaultSettings();
        setField(*settings, QStringLiteral("FTPPassword"), password);
        ScriptedPrompts prompts;
        wf::SaveSetupFile(path(), *settings, prompts);
        const QByteArray bytes = testfiles::readBytes(path());
        // Cuts the file from the password element up to the FTPHost element, which must follow it
        // in the file.
        const qsizetype start = bytes.indexOf("<FTPPassword");
        return bytes.mid(start, bytes.indexOf("<FTPHost>") - start);
    };
    // Characters equal to the key character they meet stay as they are.
    QCOMPARE(writtenPassword(QStringLiteral("nelGyssoM")), QByteArray("<FTPPassword>nelGyssoM</FTPPassword>"));
    // An empty password is written as a self-closing element.
    QCOMPARE(writtenPassword(QString()), QByteArray("<FTPPassword/>"));
    // "R", "H" and "f" meet "n", "e" and "l": they scramble to "<", "-" and
    // a line feed, which stand in the file escaped and as they are.
    QCOMPARE(writtenPassword(QStringLiteral("RHf")), QByteArray("<FTPPassword>&lt;-\n</FTPPassword>"));
}

void TestSetupFile::readingRules_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QStringList>("expected"); // "Field=text" after reading onto a new Setup

    // "filename" fills the field Filename and "FINDSTARTTAG" fills StartTag: value names match in
    // any letter case and differ from the field names.
    QTest::newRow("value names without regard to letter case")
        << QByteArray("<Settings><LinkFileSetup><filename>page.html</filename><FINDSTARTTAG>start</FINDSTARTTAG>"
                      "</LinkFileSetup></Settings>")
        << QStringList{"Filename=page.html", "StartTag=start"};
    // "ftpsetup" does not match its group, so FTPUser keeps its default of "username".
    QTest::newRow("group names with letter case")
        << QByteArray("<Settings><ftpsetup><FTPUser>ignored</FTPUser></ftpsetup></Settings>")
        << QStringList{"FTPUser=username"};
    // The second TagSetup overrides TitleTagStart with <h2>. TitleTagEnd, absent from the second
    // group, keeps the first group's </h1>, and the unknown element is skipped.
    QTest::newRow("a group twice: its last values win")
        << QByteArray("<Settings><TagSetup><TitleTagStart>&lt;h1&gt;</TitleTagStart><TitleTagEnd>&lt;/h1&gt;"
                      "</TitleTagEnd></TagSetup><TagSetup><TitleTagStart>&lt;h2&gt;</TitleTagStart><Unknown>x</Unknown>"
                      "</TagSetup></Settings>")
        << QStringList{"TitleTagStart=<h2>", "TitleTagEnd=</h1>"};
    // StartTag is cut from 50 to 40 characters and AltLinkText from 101 to 100. The 300 scrambled
    // password bytes come back as 60 characters.
    QTest::newRow("widths cut") << QByteArray("<Settings><LinkFileSetup><FindStartTag>" + QByteArray(50, 's') +
                                              "</FindStartTag><AltLinkText>" + QByteArray(101, 'a') +
                                              "</AltLinkText></LinkFileSetup><FTPSetup><FTPPassword>" +
                                              wf::ScrambleText(QByteArray(300, 'p'), wf::kScrambleKey) +
                                              "</FTPPassword></FTPSetup></Settings>")
                                << QStringList{"StartTag=" + QString(40, 's'), "AltLinkText=" + QString(100, 'a'),
                                               "FTPPassword=" + QString(60, 'p')};
    // Only Directory is given, so FileURLPrefix keeps the default it had before the read.
    QTest::newRow("missing values keep theirs")
        << QByteArray("<Settings><LinkedItemsSetup><ServerFileDirectory>up</ServerFileDirectory></LinkedItemsSetup>"
                      "</Settings>")
        << QStringList{"Directory=up", "FileURLPrefix=http://www.example.com/Files/"};
}

void TestSetupFile::readingRules()
{
    QFETCH(QByteArray, tree);
    QFETCH(QStringList, expected);
    auto settings = defaultSettings();
    load(tree, *settings);
    QCOMPARE(settings->rowCount(), 1);
    for (const QString &pair : expected) {
        // Splits at the first '=', so "TitleTagStart=<h2>" checks field TitleTagStart against
        // "<h2>".
        const qsizetype eq = pair.indexOf(u'=');
        QCOMPARE(settings->text(pair.left(eq)), pair.mid(eq + 1));
    }
}

void TestSetupFile::otherRootIsRefused()
{
    // The first file differs only by a lowercase root; the second is an items file.
    const QList<QString> files = {
        fileWith("<settings><LinkFileSetup><FileName>x</FileName></LinkFileSetup></settings>"),
        QStringLiteral(WF_TEST_DATA "/files/two_items.wfi"),
    };
    for (const QString &file : files) {
        ScriptedPrompts prompts;
        prompts.expectMessage(wf::MessageIcon::Error,
                              QStringLiteral("The chosen file does not contain Wrenfold settings"));
        auto settings = defaultSettings();
        auto items = itemsWithOne();
        const auto settingsBefore = tableContents(*settings);
        const auto itemsBefore = tableContents(*items);
        // A refused root raises the error message and returns false, and neither table changes; in
        // particular, the items are not emptied.
        QVERIFY(!wf::LoadSetupFile(file, *settings, *items, prompts));
        QCOMPARE(tableContents(*settings), settingsBefore);
        QCOMPARE(tableContents(*items), itemsBefore);
        QVERIFY(prompts.verifyAllUsed());
    }
}

void TestSetupFile::indentedFileReadsAsCompact()
{
    QByteArray indented = testfiles::fixture("new_setup.wfs");
    // Puts a line break and four spaces between every pair of adjacent tags; values stay untouched
    // because a '<' inside them is escaped.
    indented.replace("><", ">\r\n    <");
    const QString file = fileWith(indented, QStringLiteral("Indented.wfs"));
    ScriptedPrompts prompts;
    auto fromIndented = newSettings();
    auto fromCompact = newSettings();
    auto items = itemsWithOne();
    QVERIFY(wf::LoadSetupFile(file, *fromIndented, *items, prompts));
    QVERIFY(wf::LoadSetupFile(QStringLiteral(WF_TEST_DATA "/files/new_setup.wfs"), *fromCompact, *items, prompts));
    QCOMPARE(tableContents(*fromIndented), tableContents(*fromCompact));
    // The indentation between elements is ignored, but spaces that form a value are kept as
    // written.
    QCOMPARE(fromIndented->text(u"DateTagStart"), QStringLiteral("   "));
    QCOMPARE(fromIndented->text(u"FTPPassword"), QStringLiteral("password"));
}

void TestSetupFile::missingValuesKeepTheirValues()
{
    // A file without any group: only the items are emptied (load checks them)...
    auto settings = defaultSettings();
    setField(*settings, QStringLiteral("UseAltText"), true);
    const auto before = tableContents(*settings);
    // An unknown element under the root counts as no group, so every setting keeps its value.
    load("<Settings><Other/></Settings>", *settings);
    QCOMPARE(tableContents(*settings), before);
    // ...and a SettingsRecord without a row still has none.
    auto empty = newSettings();
    load("<Settings/>", *empty);
    QCOMPARE(empty->rowCount(), 0);
    // Without a row, the first group starts one.
    load("<Settings><LinkedItemsSetup><ServerFileDirectory>up</ServerFileDirectory></LinkedItemsSetup></Settings>",
         *empty);
    QCOMPARE(empty->rowCount(), 1);
    QCOMPARE(empty->text(u"Directory"), QStringLiteral("up"));
    QCOMPARE(empty->text(u"Filename"), QString());
}

void TestSetupFile::linkChoiceAndListOrderAreKept()
{
    auto settings = defaultSettings();
    setField(*settings, QStringLiteral("UseAltText"), true);
    setField(*settings, QStringLiteral("SortDescend"), true);
    // LinksFile is not written to the file and reads back empty.
    setField(*settings, QStringLiteral("LinksFile"), QStringLiteral("not stored"));
    ScriptedPrompts prompts;
    wf::SaveSetupFile(path(), *settings, prompts);
    // UseAltText is written between BulletItems and SortDescend, and only while it is yes.
    QVERIFY(testfiles::readBytes(path()).contains("<BulletItems>False</BulletItems><UseAltText>True</UseAltText>"
                                                  "<SortDescend>True</SortDescend></LinkFileSetup>"));
    auto read = defaultSettings();
    auto items = itemsWithOne();
    QVERIFY(wf::LoadSetupFile(path(), *read, *items, prompts));
    QCOMPARE(read->yesNo(u"UseAltText"), true);
    QCOMPARE(read->yesNo(u"SortDescend"), true);
    QCOMPARE(read->text(u"LinksFile"), QString());

    // Only the one that is yes is written; a file that does not say so reads as no.
    setField(*settings, QStringLiteral("UseAltText"), false);
    wf::SaveSetupFile(path(), *settings, prompts);
    QVERIFY(testfiles::readBytes(path()).contains("<BulletItems>False</BulletItems><SortDescend>True</SortDescend>"));
    // read still has UseAltText yes from the previous load; a file that omits it must turn it back
    // to no.
    QVERIFY(wf::LoadSetupFile(path(), *read, *items, prompts));
    QCOMPARE(read->yesNo(u"UseAltText"), false);
    QCOMPARE(read->yesNo(u"SortDescend"), true);
    QVERIFY(wf::LoadSetupFile(QStringLiteral(WF_TEST_DATA "/files/new_setup.wfs"), *read, *items, prompts));
    QCOMPARE(read->yesNo(u"SortDescend"), false);
}

// The Checksum tag pair stands at the end of "TagSetup" only where it differs
// from a new Setup's (new_setup.wfs above shows a file without it), and a
// file without it gives the defaults, whatever the row held before.
void TestSetupFile::checksumTagPairOnlyWhenChanged()
{
    auto settings = defaultSettings();
    QCOMPARE(settings->text(u"ChecksumTagStart"), QStringLiteral("SHA-256: "));
    QCOMPARE(settings->text(u"ChecksumTagEnd"), QStringLiteral("<br />"));
    QCOMPARE(settings->yesNo(u"ChecksumTagShow"), false);

    setField(*settings, QStringLiteral("ChecksumTagShow"), true);
    ScriptedPrompts prompts;
    wf::SaveSetupFile(path(), *settings, prompts);
    // ChecksumTagShow is the only checksum field written here, because the start and end tags
    // still equal a new Setup's.
    QVERIFY(testfiles::readBytes(path()).endsWith(
        "<PostTagShow>False</PostTagShow><ChecksumTagShow>True</ChecksumTagShow></TagSetup></Settings>"));
    setField(*settings, QStringLiteral("ChecksumTagStart"), QString());
    setField(*settings, QStringLiteral("ChecksumTagEnd"), QStringLiteral("</p>"));
    wf::SaveSetupFile(path(), *settings, prompts);
    // Once they differ, both tags are written before the show flag: the empty start as a
    // self-closing element and the end tag escaped.
    QVERIFY(testfiles::readBytes(path()).endsWith("<PostTagShow>False</PostTagShow><ChecksumTagStart/><ChecksumTagEnd>"
                                                  "&lt;/p&gt;</ChecksumTagEnd><ChecksumTagShow>True</ChecksumTagShow>"
                                                  "</TagSetup></Settings>"));
    auto read = writtenAndRead(*settings);
    QCOMPARE(read->text(u"ChecksumTagStart"), QString());
    QCOMPARE(read->text(u"ChecksumTagEnd"), QStringLiteral("</p>"));
    QCOMPARE(read->yesNo(u"ChecksumTagShow"), true);

    // A file without them: the defaults, not what the row held.
    auto items = itemsWithOne();
    QVERIFY(wf::LoadSetupFile(QStringLiteral(WF_TEST_DATA "/files/new_setup.wfs"), *read, *items, prompts));
    QCOMPARE(read->text(u"ChecksumTagStart"), QStringLiteral("SHA-256: "));
    QCOMPARE(read->text(u"ChecksumTagEnd"), QStringLiteral("<br />"));
    QCOMPARE(read->yesNo(u"ChecksumTagShow"), false);
    QVERIFY(prompts.verifyAllUsed());
}

void TestSetupFile::textOutsideWindows1252RoundTrips()
{
    auto settings = defaultSettings();
    // In the file, Ω becomes &#937; and the emoji becomes &#128512;, while € and ÿ become their
    // single Windows-1252 bytes. The typed "&#937;" has its ampersand escaped, so it reads back as
    // text and not as a reference.
    const QString text = QString::fromUcs4(U"\u03a9 \u20ac \U0001F600 \u00ff &#937;");
    setField(*settings, QStringLiteral("AltLinkText"), text);
    const auto read = writtenAndRead(*settings);
    QVERIFY(testfiles::readBytes(path()).contains("<AltLinkText>&#937; \x80 &#128512; \xFF &amp;#937;</AltLinkText>"));
    QCOMPARE(read->text(u"AltLinkText"), text);
}

void TestSetupFile::failedReadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QString>("error");
    // The first group is valid and the second fails at FTPPassive. new.html must not survive the
    // failure, so a read applies either all of its values or none.
    QTest::newRow("refused value") << QByteArray(
                                          "<Settings><LinkFileSetup><FileName>new.html</FileName></LinkFileSetup>"
                                          "<FTPSetup><FTPUser>new</FTPUser><FTPPassive>yes</FTPPassive></FTPSetup>"
                                          "</Settings>")
                                   << "tSettings: 'yes' is not a valid boolean value for field 'FTPPassive'";
    // The document ends before its elements are closed.
    QTest::newRow("not well-formed") << QByteArray("<Settings><LinkFileSetup><FileName>new.html</FileName>")
                                     << "is not a well-formed XML document";
}

void TestSetupFile::failedReadChangesNothing()
{
    QFETCH(QByteArray, tree);
    QFETCH(QString, error);
    ScriptedPrompts prompts;
    auto settings = defaultSettings();
    // The row is left mid-edit with an unposted Filename; the failed load must leave even this
    // pending change as it was.
    settings->edit();
    settings->setText(u"Filename", QStringLiteral("pending.html"));
    auto items = itemsWithOne();
    const auto settingsBefore = tableContents(*settings);
    const auto itemsBefore = tableContents(*items);
    const QString file = fileWith(tree);
    // Only part of the message is checked, since the full text carries more than the row's error.
    QVERIFY(errorOf([&] { wf::LoadSetupFile(file, *settings, *items, prompts); }).contains(error));
    QCOMPARE(tableContents(*settings), settingsBefore);
    QCOMPARE(tableContents(*items), itemsBefore);
}

void TestSetupFile::failedWriteKeepsEarlierFile()
{
    auto settings = defaultSettings();
    const QString file = path(QStringLiteral("Site.wfs"));
    // The lambda changes Filename before each save, so a file that did get written would differ
    // from the earlier one.
    testfiles::verifyFailedWriteKeepsEarlierFile(file, [&](wf::UserPrompts &prompts) {
        setField(*settings, QStringLiteral("Filename"), QStringLiteral("changed.html"));
        wf::SaveSetupFile(file, *settings, prompts);
    });

    // A folder that does not exist: a warning, and the caller goes on.
    ScriptedPrompts prompts;
    prompts.expectAnyMessage(wf::MessageIcon::Warning);
    // Saving into a folder that does not exist shows a warning and returns normally instead of
    // raising an error.
    wf::SaveSetupFile(path(QStringLiteral("missing/Site.wfs")), *settings, prompts);
    QVERIFY(prompts.verifyAllUsed());
}

void TestSetupFile::noFileIsNoError()
{
    ScriptedPrompts prompts;
    auto settings = defaultSettings();
    auto items = itemsWithOne();
    const auto before = tableContents(*settings);
    // A missing file counts as accepted, yet unlike a read file it leaves the settings and the
    // items row untouched.
    QVERIFY(wf::LoadSetupFile(path(QStringLiteral("Missing.wfs")), *settings, *items, prompts));
    QCOMPARE(tableContents(*settings), before);
    QCOMPARE(items->rowCount(), 1);
}

QTEST_GUILESS_MAIN(TestSetupFile)
#include "tst_setupfile.moc"
