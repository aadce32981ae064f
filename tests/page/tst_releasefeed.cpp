#include "EventWait.h"
#include "FeedReader.h"
#include "TestFiles.h"
#include "TestSetup.h"
#include "page/LinkList.h"
#include "page/ReleaseFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString kPageUrl = QStringLiteral("https://example.org/downloads/index.html");
const QString kAlphaSha256 = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

// A Setup linking its files under "dl", with four items: a file, a file on
// another site (Full), a name with a blank and "&", and words without a
// file. Their Dates put them in the feed as Beta, Alpha, Gamma, Words.
std::unique_ptr<TestSetup> fourItems()
{
    auto s = std::make_unique<TestSetup>(Values{{"FileURLPrefix", "dl"}});
    s->add({{"Order", 1},
            {"Title", "Alpha"},
            {"Version", "1.2"},
            {"Date", "2025-03-05"},
            {"FileName", "alpha.zip"},
            {"Size", "20 KB"},
            {"Checksum", kAlphaSha256},
            {"Notes", "First\r\nSecond <b>bold</b>"}});
    s->add({{"Order", 2},
            {"Title", "Beta"},
            {"Version", "2.0"},
            {"Date", "5 April 2025"},
            {"FileName", "https://mirror.example.net/beta.pdf"},
            {"Full", true},
            {"Size", "1.4 MB"}});
    s->add({{"Order", 3},
            {"Title", "Gamma & Co"},
            {"Date", "April 5, 2024"},
            {"FileName", "gamma tool&more.zip"},
            {"Size", "300"}});
    s->add({{"Order", 4}, {"Title", "Words"}, {"Date", "2024-01-01"}, {"Notes", "Only words."}});
    return s;
}

wf::ReleaseFeedSettings feedSettings()
{
    wf::ReleaseFeedSettings settings;
    settings.title = QStringLiteral("Example downloads");
    settings.pageUrl = kPageUrl;
    settings.linkPrefix = QStringLiteral("dl");
    return settings;
}

// The address a visitor reaches with the page's link for `fileName`: the
// href of the file line that the LinkList makes, resolved as a browser does.
QString pageLinkOf(const TestSetup &s, const QString &fileName)
{
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\">([^<]*)</a>"));
    for (const QString &line : s.list()) {
        const QRegularExpressionMatch match = href.match(line);
        if (match.hasMatch() && match.captured(2) == fileName) {
            QString attribute = match.captured(1);
            attribute.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            return QUrl(kPageUrl).resolved(QUrl(attribute, QUrl::TolerantMode)).toString(QUrl::FullyEncoded);
        }
    }
    return QString();
}

} // namespace

class TestReleaseFeed : public QObject
{
    Q_OBJECT

private slots:
    void readItemDate_data();
    void readItemDate();
    void parsedByFeedReader();
    void sameBytesEachTime();
    void idsSurviveEdits();
    void orderWhenDatesCannotBeRead();

private:
    // The feed as feedparser reads it (scripts in tests/data/feed).
    QJsonObject read(const QByteArray &feed);
};

QJsonObject TestReleaseFeed::read(const QByteArray &feed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feed.xml"));
    if (!testfiles::writeBytes(path, feed))
        return {};
    return readFeedFile(path);
}

void TestReleaseFeed::readItemDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDate>("day");
    QTest::newRow("ISO") << "2025-03-07" << QDate(2025, 3, 7);
    QTest::newRow("day month year") << "7 March 2025" << QDate(2025, 3, 7);
    QTest::newRow("month day, year") << "Mar 7, 2025" << QDate(2025, 3, 7);
    QTest::newRow("dotted") << "07.03.2025" << QDate(2025, 3, 7);
    QTest::newRow("the locale's short form") << "3/7/25" << QDate(2025, 3, 7);
    QTest::newRow("words") << "last week" << QDate();
    QTest::newRow("no such day") << "2025-02-30" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestReleaseFeed::readItemDate()
{
    QFETCH(QString, date);
    QFETCH(QDate, day);
    const std::optional<QDate> read = wf::readItemDate(date, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(read.value_or(QDate()), day);
}

// A feed reader finds a well-formed Atom feed: the entries newest first,
// each with its title and version, the same address as the page's link,
// size and checksum in the summary, the notes as HTML, and an id of its
// own.
void TestReleaseFeed::parsedByFeedReader()
{
    const std::unique_ptr<TestSetup> s = fourItems();
    const QJsonObject feed = read(wf::writeReleaseFeed(*s->items, feedSettings()));
    if (feed.value("missing").toBool())
        QSKIP("python3-feedparser is not installed (scripts/setup --test installs it)");
    QVERIFY2(!feed.value("bozo").toBool(), qPrintable(feed.value("problem").toString()));
    QCOMPARE(feed.value("version").toString(), QStringLiteral("atom10"));
    QCOMPARE(feed.value("title").toString(), QStringLiteral("Example downloads"));
    QCOMPARE(feed.value("link").toString(), kPageUrl);
    QCOMPARE(feed.value("author").toString(), QStringLiteral("Example downloads"));
    QCOMPARE(feed.value("updated").toString(), QStringLiteral("2025-04-05T00:00:00Z"));

    const QJsonArray entries = feed.value("entries").toArray();
    QStringList titles, links, updated, ids;
    for (const QJsonValue &entry : entries) {
        titles << entry["title"].toString();
        links << entry["link"].toString();
        updated << entry["updated"].toString();
        ids << entry["id"].toString();
    }
    QCOMPARE(titles, (QStringList{"Beta 2.0", "Alpha 1.2", "Gamma & Co", "Words"}));
    QCOMPARE(links, (QStringList{"https://mirror.example.net/beta.pdf", "https://example.org/downloads/dl/alpha.zip",
                                 "https://example.org/downloads/dl/gamma%20tool&more.zip", kPageUrl}));
    // The links are the page's own.
    QCOMPARE(links.at(0), pageLinkOf(*s, "https://mirror.example.net/beta.pdf"));
    QCOMPARE(links.at(1), pageLinkOf(*s, "alpha.zip"));
    QCOMPARE(links.at(2), pageLinkOf(*s, "gamma tool&more.zip"));
    QCOMPARE(updated, (QStringList{"2025-04-05T00:00:00Z", "2025-03-05T00:00:00Z", "2024-04-05T00:00:00Z",
                                   "2024-01-01T00:00:00Z"}));
    for (const QString &id : std::as_const(ids))
        QVERIFY2(id.startsWith("urn:uuid:") && id.size() == 45, qPrintable(id));
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 4);

    const QJsonObject alpha = entries.at(1).toObject();
    QCOMPARE(alpha["summary"].toString(), "Size: 20 KB, SHA-256: " + kAlphaSha256);
    QCOMPARE(alpha["contentType"].toString(), QStringLiteral("text/html"));
    QCOMPARE(alpha["content"].toString(), QStringLiteral("First<br />\nSecond <b>bold</b>"));
}

// The same items give the same bytes, run after run: the fixture.
void TestReleaseFeed::sameBytesEachTime()
{
    const std::unique_ptr<TestSetup> s = fourItems();
    const QByteArray first = wf::writeReleaseFeed(*s->items, feedSettings());
    QCOMPARE(wf::writeReleaseFeed(*s->items, feedSettings()), first);
    QCOMPARE(first, testfiles::fixture("release_feed.xml"));
}

// An entry keeps its id while its item's words, date, size and checksum are
// edited and other items come and go; another file is another entry.
void TestReleaseFeed::idsSurviveEdits()
{
    const std::unique_ptr<TestSetup> s = fourItems();
    const auto idsByTitle = [&] {
        QMap<QString, QString> ids;
        const QByteArray feed = wf::writeReleaseFeed(*s->items, feedSettings());
        static const QRegularExpression entry(QStringLiteral("<entry>\\s*<title>([^<]*)</title>\\s*<id>([^<]*)</id>"));
        for (auto it = entry.globalMatch(QString::fromUtf8(feed)); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            ids.insert(match.captured(1), match.captured(2));
        }
        return ids;
    };
    const QMap<QString, QString> before = idsByTitle();
    QCOMPARE(before.size(), 4);

    wf::DataTable &items = *s->items;
    items.setCurrentRow(0); // Alpha
    items.edit();
    items.setText(u"Title", QStringLiteral("Alpha Tool"));
    items.setText(u"Version", QStringLiteral("1.3"));
    items.setText(u"Notes", QStringLiteral("Rewritten."));
    items.setText(u"Date", QStringLiteral("2025-06-01"));
    items.setText(u"Size", QStringLiteral("21 KB"));
    items.setText(u"Checksum", QString());
    items.post();
    items.setCurrentRow(3); // Words
    items.edit();
    items.setText(u"Title", QStringLiteral("More words"));
    items.post();
    s->add({{"Order", 5}, {"Title", "Delta"}, {"Date", "2025-07-01"}, {"FileName", "delta.zip"}});
    const QMap<QString, QString> after = idsByTitle();
    QCOMPARE(after.value("Alpha Tool 1.3"), before.value("Alpha 1.2"));
    QCOMPARE(after.value("More words"), before.value("Words"));
    QCOMPARE(after.value("Beta 2.0"), before.value("Beta 2.0"));
    QCOMPARE(after.value("Gamma & Co"), before.value("Gamma & Co"));
    QVERIFY(!QList<QString>(before.values()).contains(after.value("Delta")));

    items.setCurrentRow(0);
    items.edit();
    items.setText(u"FileName", QStringLiteral("alpha-1.3.zip"));
    items.post();
    QVERIFY(idsByTitle().value("Alpha Tool 1.3") != before.value("Alpha 1.2"));

    // Two items of one file are still two entries.
    s->add({{"Order", 6}, {"Title", "Delta again"}, {"Date", "2025-07-02"}, {"FileName", "delta.zip"}});
    const QMap<QString, QString> twice = idsByTitle();
    QCOMPARE(twice.value("Delta"), after.value("Delta"));
    QVERIFY(twice.value("Delta again") != twice.value("Delta"));
}

// A Date that cannot be read puts the entries in the order of Order,
// highest first; the feed's time is still the newest Date that can be read,
// and the entry without one takes it.
void TestReleaseFeed::orderWhenDatesCannotBeRead()
{
    const std::unique_ptr<TestSetup> s = fourItems();
    s->add({{"Order", 0}, {"Title", "Undated"}, {"Date", "soon"}, {"FileName", "undated.zip"}});
    const QJsonObject feed = read(wf::writeReleaseFeed(*s->items, feedSettings()));
    if (feed.value("missing").toBool())
        QSKIP("python3-feedparser is not installed (scripts/setup --test installs it)");
    QVERIFY2(!feed.value("bozo").toBool(), qPrintable(feed.value("problem").toString()));
    QStringList titles;
    for (const QJsonValue &entry : feed.value("entries").toArray())
        titles << entry["title"].toString();
    QCOMPARE(titles, (QStringList{"Words", "Gamma & Co", "Beta 2.0", "Alpha 1.2", "Undated"}));
    QCOMPARE(feed.value("updated").toString(), QStringLiteral("2025-04-05T00:00:00Z"));
    QCOMPARE(feed.value("entries").toArray().last()["updated"].toString(), QStringLiteral("2025-04-05T00:00:00Z"));

    // Without a Date to read, the time the settings give, else the epoch.
    const std::unique_ptr<TestSetup> undated = std::make_unique<TestSetup>();
    undated->add({{"Order", 1}, {"Title", "A"}, {"FileName", "a.zip"}});
    wf::ReleaseFeedSettings settings = feedSettings();
    QVERIFY(wf::writeReleaseFeed(*undated->items, settings).contains("<updated>1970-01-01T00:00:00Z</updated>"));
    settings.updated = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC);
    QVERIFY(wf::writeReleaseFeed(*undated->items, settings).contains("<updated>2025-03-07T14:05:09Z</updated>"));
}

QTEST_GUILESS_MAIN(TestReleaseFeed)
#include "tst_releasefeed.moc"
