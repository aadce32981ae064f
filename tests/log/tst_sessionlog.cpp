/*
 * Tests SessionLog as a list model of status lines, and the writing of it to Weblog.txt. In
 * several tests QAbstractItemModelTester checks that every add, replace and reset keeps the
 * model's signals consistent, and QSignalSpy counts what a view would receive. Saves use kNow and
 * the C locale, so a saved file can be compared byte for byte with the fixtures. Lines added by
 * addNumberedLines are held as one entry, yet they must read, show, find, replace and save as the
 * separate lines they stand for.
 */
#include "FileSizeLimit.h"
#include "base/ControlText.h"
#include "base/Error.h"
#include "log/SessionLog.h"
#include "log/StatusLogFile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using wf::SessionLog;

namespace {

// A fixed moment in UTC keeps the header, and with it every saved file, the same on any machine
// and in any time zone.
const QDateTime kNow(QDate(2005, 3, 5), QTime(14, 7, 9), Qt::UTC);

// Saves the lines as the fixtures in tests/data/log were saved: at kNow, in
// the C locale.
void saveAsFixture(const QStringList &lines, const QString &folder)
{
    SessionLog log;
    log.addStatusLines(lines);
    wf::saveStatusLog(folder, log, kNow, QLocale::c());
}

// The twelve lines of weblog_twelve.txt.
const QStringList kTwelveLines = {"TRANSFER BEGIN.",
                                  "Start Line found at : 12",
                                  "End Line found at : 15",
                                  "Line : 13 deleted.",
                                  "Line : 14 deleted.",
                                  "File change completed.: ",
                                  "",
                                  "Finished download",
                                  QString::fromUtf8("caf\u00e9 au lait"),
                                  QString::fromUtf8("Ohm: \u03a9"),
                                  "EXCEPTION: Connection refused",
                                  "Finished upload"};

// Gives an empty array when the file can't be opened, so a missing fixture reads as empty rather
// than failing here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fixture(const char *name)
{
    return readFile(QStringLiteral(WF_TEST_DATA "/log/") + QLatin1String(name));
}

} // namespace

class TestSessionLog : public QObject
{
    Q_OBJECT

private slots:
    void controlCharacters_data();
    void controlCharacters();
    void addAndReplaceAsAModel();
    void numberedLinesAreLinesLikeAnyOther();
    void onlyAddingAsksToScroll();
    void replaceOnAnEmptyLogAdds();
    void findLine_data();
    void findLine();
    void clearEmptiesAndLinesComeAgain();
    void header_data();
    void header();
    void save_data();
    void save();
    void saveReplacesTheEarlierFile();
    void saveFailureGivesTheSystemsText();
    void failedSaveKeepsTheGoodFile();
};

void TestSessionLog::addAndReplaceAsAModel()
{
    SessionLog log;
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::QtTest);
    log.AddStatusLine(QStringLiteral("TRANSFER BEGIN."));
    log.AddStatusLine(QStringLiteral("Received 0 bytes"));
    // Replacing overwrites the second line in place. The empty addStatusLines call below must
    // leave the four lines as they are.
    log.ReplaceLastStatusLine(QStringLiteral("Received 512 bytes"));
    log.addStatusLines({QStringLiteral("a"), QStringLiteral("b")});
    log.addStatusLines({});

    QCOMPARE(log.lines(), (QStringList{"TRANSFER BEGIN.", "Received 512 bytes", "a", "b"}));
    QCOMPARE(log.count(), 4);
    QCOMPARE(log.rowCount(), 4);
    QCOMPARE(log.line(3), QStringLiteral("b"));
    QCOMPARE(log.data(log.index(1)).toString(), QStringLiteral("Received 512 bytes"));
    QVERIFY(!log.data(log.index(1), Qt::EditRole).isValid());
}

// A run of numbered lines is held as one entry, and reads, shows, saves and
// gives up a replaced line as the lines it stands for.
// Looking for a line: from a row on, either way, going on from the other end,
// inside a run of numbered lines as well, without regard to letter case.
void TestSessionLog::findLine_data()
{
    // The search includes the starting row itself. Going backward, it runs toward row 0 before
    // wrapping to the last row. The result is the first matching row, or -1.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("row");
    // 0 CLIENT: USER wren, 1 SERVER: 331, 2..4 Line : 13..15 deleted., 5 SERVER: 230
    QTest::newRow("forward from the start") << "server" << 0 << true << 1;
    QTest::newRow("the row itself") << "SERVER" << 1 << true << 1;
    QTest::newRow("forward, past the row") << "server" << 2 << true << 5;
    QTest::newRow("forward wraps") << "USER" << 3 << true << 0;
    QTest::newRow("backward") << "server" << 4 << false << 1;
    QTest::newRow("backward wraps") << "230" << 0 << false << 5;
    QTest::newRow("inside a numbered run") << "14 deleted" << 0 << true << 3;
    // A start past the last row still finds row 0 going forward.
    QTest::newRow("from beyond the end") << "wren" << 99 << true << 0;
    QTest::newRow("nowhere") << "PASS" << 0 << true << -1;
    // Empty text matches nothing, even though any line could be said to hold it.
    QTest::newRow("empty text") << "" << 0 << true << -1;
}

void TestSessionLog::findLine()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, row);
    SessionLog log;
    log.addStatusLines({"CLIENT: USER wren", "SERVER: 331 Username ok"});
    log.addNumberedLines(QStringLiteral("Line : "), 13, 3, QStringLiteral(" deleted."));
    log.AddStatusLine(QStringLiteral("SERVER: 230 Login successful."));
    QCOMPARE(log.findLine(text, from, forward), row);
}

// Clear empties the list as one reset; lines added after it are the list's
// only lines, the runs of numbered lines among them.
void TestSessionLog::clearEmptiesAndLinesComeAgain()
{
    SessionLog log;
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::QtTest);
    log.AddStatusLine(QStringLiteral("Start Line found at : 12"));
    log.addNumberedLines(QStringLiteral("Line : "), 13, 2, QStringLiteral(" deleted."));
    QSignalSpy reset(&log, &SessionLog::modelReset);
    log.clear();
    // Clearing sends one model reset rather than row removals, and findLine sees none of the old
    // lines afterwards.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(log.count(), 0);
    QCOMPARE(log.findLine(QStringLiteral("Line"), 0, true), -1);
    // The new run numbers from its own first number, 7, with nothing carried over from before the
    // clear.
    log.addNumberedLines(QStringLiteral("Line : "), 7, 2, QStringLiteral(" deleted."));
    log.AddStatusLine(QStringLiteral("File change completed.: "));
    QCOMPARE(log.lines(), (QStringList{"Line : 7 deleted.", "Line : 8 deleted.", "File change completed.: "}));
}

void TestSessionLog::numberedLinesAreLinesLikeAnyOther()
{
    SessionLog log;
    QAbstractItemModelTester tester(&log, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&log, &SessionLog::rowsInserted);
    log.AddStatusLine(QStringLiteral("Start Line found at : 12"));
    log.addNumberedLines(QStringLiteral("Line : "), 13, 4, QStringLiteral(" deleted."));
    log.addNumberedLines(QStringLiteral("x"), 1, 0, QString()); // adds nothing
    log.AddStatusLine(QStringLiteral("File change completed.: "));
    log.addNumberedLines(QStringLiteral("n"), 7, 2, QString());
    // Four insertions: the single line, the run of four, the next line and the run of two. The run
    // of zero sends nothing.
    QCOMPARE(inserted.count(), 4);
    // The arguments of rowsInserted are parent, first and last, so the run of four arrives as one
    // insertion of rows 1 to 4.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 4);

    QStringList expected = {"Start Line found at : 12",
                            "Line : 13 deleted.",
                            "Line : 14 deleted.",
                            "Line : 15 deleted.",
                            "Line : 16 deleted.",
                            "File change completed.: ",
                            "n7",
                            "n8"};
    QCOMPARE(log.count(), 8);
    QCOMPARE(log.lines(), expected);
    for (int row = 0; row < log.count(); ++row)
        QCOMPARE(log.data(log.index(row)).toString(), expected.at(row));

    // Replacing a line inside a run, then the last line of the log.
    log.replaceStatusLine(2, QStringLiteral("two"));
    log.replaceStatusLine(1, QStringLiteral("one"));
    log.ReplaceLastStatusLine(QStringLiteral("last"));
    expected[1] = "one";
    expected[2] = "two";
    expected[7] = "last";
    QCOMPARE(log.lines(), expected);
    log.AddStatusLine(QStringLiteral("after"));
    // Rows after the replaced ones keep their numbers: the new line is row 8, and row 5 is still
    // the line between the runs.
    QCOMPARE(log.line(8), QStringLiteral("after"));
    QCOMPARE(log.line(5), QStringLiteral("File change completed.: "));

    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A log of runs and replaced lines must save exactly like a log of the same lines added one by
    // one.
    wf::saveStatusLog(folder, log, kNow, QLocale::c());
    SessionLog plain;
    plain.addStatusLines(log.lines());
    QTemporaryDir other;
    wf::saveStatusLog(other.path() + QLatin1Char('/'), plain, kNow, QLocale::c());
    QCOMPARE(readFile(folder + "Weblog.txt"), readFile(other.path() + "/Weblog.txt"));
}

void TestSessionLog::onlyAddingAsksToScroll()
{
    SessionLog log;
    QSignalSpy added(&log, &SessionLog::lineAdded);
    QSignalSpy inserted(&log, &SessionLog::rowsInserted);
    QSignalSpy changed(&log, &SessionLog::dataChanged);

    log.AddStatusLine(QStringLiteral("one"));
    QCOMPARE(added.count(), 1);
    // Replacing the last line emits dataChanged for its row but no lineAdded; only adding asks the
    // view to scroll.
    log.ReplaceLastStatusLine(QStringLiteral("two"));
    QCOMPARE(added.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);

    log.addStatusLines({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    // The batch of three asks to scroll once, not once per line.
    QCOMPARE(added.count(), 2);
    QCOMPARE(inserted.count(), 2); // the three lines reach a view as one insertion
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 3);
}

void TestSessionLog::replaceOnAnEmptyLogAdds()
{
    SessionLog log;
    QSignalSpy added(&log, &SessionLog::lineAdded);
    // With no last line to replace, the text is added, and lineAdded fires as for any add.
    log.ReplaceLastStatusLine(QStringLiteral("Received 512 bytes"));
    QCOMPARE(log.lines(), QStringList{"Received 512 bytes"});
    QCOMPARE(added.count(), 1);
}

void TestSessionLog::header_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    // The date part follows the locale; the time keeps hours, minutes and seconds, names UTC, and
    // stands two spaces after the date.
    QTest::newRow("C") << QLocale::c() << "Wrenfold Status Log - 5 Mar 2005  14:07:09 UTC";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << "Wrenfold Status Log - 05.03.05  14:07:09 UTC";
}

void TestSessionLog::header()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(wf::statusLogHeader(kNow, locale), expected);
}

void TestSessionLog::save_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("expected");
    // Even an empty log writes the two header lines.
    QTest::newRow("empty log: the two header lines") << QStringList() << fixture("weblog_empty.txt");
    QTest::newRow("twelve lines, the last ends in 11") << kTwelveLines << fixture("weblog_twelve.txt");
}

void TestSessionLog::save()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, expected);
    // readFile gives an empty array for a missing fixture. Without this check, such a case could
    // pass against an empty saved file.
    QVERIFY(!expected.isEmpty());
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    saveAsFixture(lines, folder);
    QCOMPARE(readFile(folder + QStringLiteral("Weblog.txt")), expected);
    // The folder must hold Weblog.txt and nothing else after the save.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Weblog.txt"});
}

void TestSessionLog::saveReplacesTheEarlierFile()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    saveAsFixture(kTwelveLines, folder);
    // The empty-log save after the twelve lines must leave no tail of the longer file.
    saveAsFixture({}, folder);
    QCOMPARE(readFile(folder + QStringLiteral("Weblog.txt")), fixture("weblog_empty.txt"));
}

void TestSessionLog::saveFailureGivesTheSystemsText()
{
    QTemporaryDir dir;
    // The folder named gone is never created, so the save cannot open its file and fails with
    // ENOENT.
    const QString missingFolder = dir.path() + QStringLiteral("/gone/");
    try {
        saveAsFixture(kTwelveLines, missingFolder);
        QFAIL("saving into a missing folder succeeded");
    } catch (const wf::Error &e) {
        // The error's message is exactly the system's text for the failure, read in the local
        // 8-bit encoding.
        QCOMPARE(e.message(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
}

void TestSessionLog::failedSaveKeepsTheGoodFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    saveAsFixture({}, folder);
    const QByteArray good = fixture("weblog_empty.txt");
    QString message;
    {
        // The twelve lines are longer than this: the write fails halfway.
        FileSizeLimit limit(static_cast<rlim_t>(good.size()) + 20);
        try {
            // If the save doesn't throw, message stays empty and the comparison below fails.
            saveAsFixture(kTwelveLines, folder);
        } catch (const wf::Error &e) {
            message = e.message();
        }
    }
    QCOMPARE(message, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // The file saved before the limit is still byte for byte the empty-log fixture.
    QCOMPARE(readFile(folder + QStringLiteral("Weblog.txt")), good);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"Weblog.txt"}); // no temporary file left
#else
    QSKIP("needs a per-process file size limit");
#endif
}

// What a server sends (a reply, a file name in a listing) may hold control
// characters: escaped for a terminal, visible symbols in the window's list,
// the line itself kept as it came.
void TestSessionLog::controlCharacters_data()
{
    // escapedControls writes each control character as a backslash, x and two lower-case hex
    // digits. visibleControls shows C0 controls and DEL as their Unicode control pictures, U+2400
    // plus the code and U+2421, but leaves a C1 control as the same escape.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("visible");
    QTest::newRow("plain") << "226 Transfer complete."
                           << "226 Transfer complete."
                           << "226 Transfer complete.";
    QTest::newRow("title and clear screen")
        << QString::fromUtf8("\x1b]0;title\x07\x1b[2J.zip") << "\\x1b]0;title\\x07\\x1b[2J.zip"
        << QString::fromUtf8("\u241b]0;title\u2407\u241b[2J.zip");
    QTest::newRow("carriage return, DEL, C1")
        << QString::fromUtf8("a\rb\x7f\u009bc") << "a\\x0db\\x7f\\x9bc" << QString::fromUtf8("a\u240db\u2421\\x9bc");
    // A backslash and an accented letter are not controls and pass both functions unchanged.
    QTest::newRow("not controls") << QString::fromUtf8("Caf\u00e9 \\ tab-free")
                                  << QString::fromUtf8("Caf\u00e9 \\ tab-free")
                                  << QString::fromUtf8("Caf\u00e9 \\ tab-free");
}

void TestSessionLog::controlCharacters()
{
    QFETCH(QString, line);
    QFETCH(QString, escaped);
    QFETCH(QString, visible);
    QCOMPARE(wf::escapedControls(line), escaped);
    QCOMPARE(wf::visibleControls(line), visible);
    wf::SessionLog log;
    log.AddStatusLine(line);
    // The display role gives the visible form, while lines() still returns the line exactly as it
    // was added.
    QCOMPARE(log.data(log.index(0), Qt::DisplayRole).toString(), visible);
    QCOMPARE(log.lines().first(), line);
}

QTEST_GUILESS_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
