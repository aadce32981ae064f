#include "FeedReader.h"
#include "app/Session.h"
#include "base/FolderPaths.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "net/CurlGlobal.h"
#include "page/ReleaseFeed.h"

#include "EventWait.h"
#include "FtpTestServer.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"
#include "TestErrors.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray kPage = "<html>\r\n<head>\r\n<title>Downloads</title>\r\n</head>\r\n<body>\r\n"
                         "<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n</body>\r\n</html>\r\n";
const QByteArray kLinkLine = "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Tool releases\" "
                             "href=\"releases.xml\" />";

// The feed as feedparser reads it (scripts in tests/data/feed).
QJsonObject readFeed(const QString &path)
{
    return readFeedFile(path);
}
// The page up to its list: what Change File's link in the head changes.
QByteArray headOf(const QByteArray &page)
{
    return page.left(page.indexOf("<!-- LINKSTART -->"));
}

void addItem(wf::DataTable &items, int order, const QString &title, const QString &file, const QString &date)
{
    items.insert();
    items.setInteger(u"Order", order);
    items.setText(u"Title", title);
    items.setText(u"FileName", file);
    items.setText(u"Date", date);
    items.setText(u"Version", QStringLiteral("1.%1").arg(order));
    items.setText(u"Size", QStringLiteral("20 KB"));
    items.post();
}

} // namespace

class TestFeedPublish : public QObject
{
    Q_OBJECT

    wf::CurlGlobal m_curl;
    FtpTestServer m_server;

    // A Setup on the test server with two items and, unless `feed` is
    // empty, the feed `feed`.
    std::unique_ptr<SessionOnServer> setup(const QString &feed, bool linkInHead = false)
    {
        auto s = std::make_unique<SessionOnServer>(m_server.host(), FtpTestServer::kPassword);
        wf::DataTable &settings = s->session.tSettings();
        settings.edit();
        if (!feed.isEmpty()) {
            settings.setText(u"FeedFile", feed);
            settings.setText(u"FeedTitle", QStringLiteral("Tool releases"));
            settings.setText(u"PublicURL", QStringLiteral("https://example.org/downloads/"));
        }
        settings.setYesNo(u"FeedLinkInHead", linkInHead);
        settings.post();
        addItem(s->session.tFiles(), 1, QStringLiteral("Tool"), QStringLiteral("tool-1.1.zip"),
                QStringLiteral("2025-03-01"));
        addItem(s->session.tFiles(), 2, QStringLiteral("Tool"), QStringLiteral("tool-1.2.zip"),
                QStringLiteral("2025-03-05"));
        return s;
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.errorString())); }

    void init()
    {
        QFile::remove(m_server.filePath("releases.xml"));
        QVERIFY(testfiles::writeBytes(m_server.filePath("Files.html"), kPage));
    }

    // Publish writes the feed and sends it beside the page; on the server a
    // feed reader reads it; a second Publish of the same items leaves the
    // same bytes. The page's head is not touched unless asked.
    void publishSendsTheFeed()
    {
        const std::unique_ptr<SessionOnServer> s = setup(QStringLiteral("releases.xml"));
        QVERIFY(s->session.publish());
        const QByteArray first = testfiles::readBytes(m_server.filePath("releases.xml"));
        QCOMPARE(first, testfiles::readBytes(s->local("releases.xml")));
        QVERIFY(s->session.lTrace().lines().contains("Feed sent: releases.xml"));
        QVERIFY(!testfiles::readBytes(m_server.filePath("Files.html")).contains("application/atom+xml"));

        const QJsonObject feed = readFeed(m_server.filePath("releases.xml"));
        if (feed.value("missing").toBool())
            QSKIP("python3-feedparser is not installed (scripts/setup --test installs it)");
        QVERIFY2(!feed.value("bozo").toBool(), qPrintable(feed.value("problem").toString()));
        QCOMPARE(feed.value("version").toString(), QStringLiteral("atom10"));
        QCOMPARE(feed.value("title").toString(), QStringLiteral("Tool releases"));
        QStringList titles;
        for (const QJsonValue &entry : feed.value("entries").toArray())
            titles << entry["title"].toString();
        QCOMPARE(titles, (QStringList{"Tool 1.2", "Tool 1.1"}));

        QVERIFY(s->session.publish());
        QCOMPARE(testfiles::readBytes(m_server.filePath("releases.xml")), first);
    }

    // Without FeedFile nothing of the feed is written or sent, and the setup
    // file holds none of its settings.
    void noFeedWithoutFeedFile()
    {
        const std::unique_ptr<SessionOnServer> s = setup(QString());
        QVERIFY(s->session.publish());
        QVERIFY(!QFileInfo::exists(m_server.filePath("releases.xml")));
        QVERIFY(!testfiles::readBytes(m_server.filePath("Files.html")).contains("application/atom+xml"));
        for (const QString &line : s->session.lTrace().lines())
            QVERIFY2(!line.contains("feed", Qt::CaseInsensitive), qPrintable(line));
        s->prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
        QVERIFY(s->session.saveSetup());
        const QByteArray file = testfiles::readBytes(s->local("WFDefault.wfs"));
        QVERIFY(!file.contains("Feed") && !file.contains("PublicURL"));
    }

    // A page sent whose feed is not: the command fails, and says which.
    void feedNotSentFailsTheCommand()
    {
        const std::unique_ptr<SessionOnServer> s = setup(QStringLiteral("releases.xml"));
        QVERIFY(s->writePage(kPage));
        QVERIFY(s->session.logOn());
        const QString error = errorOf([&] { s->session.sendFile(); });
        QCOMPARE(error, QStringLiteral("The page is sent, the feed releases.xml is not: there is no local feed "
                                       "releases.xml: Change File writes it"));
        QCOMPARE(testfiles::readBytes(m_server.filePath("Files.html")), kPage);
        QVERIFY(!QFileInfo::exists(m_server.filePath("releases.xml")));
        s->session.logOff();
    }

    // A page that carries the list already is sent by a Publish of changed
    // pages only (publish --all) once the box adds the link to its head.
    void linkAloneIsAChange()
    {
        const std::unique_ptr<SessionOnServer> s = setup(QStringLiteral("releases.xml"));
        QVERIFY(s->session.publish(true));
        bool sent = true;
        QVERIFY(s->session.publish(true, nullptr, &sent));
        QVERIFY(!sent);
        s->session.tSettings().edit();
        s->session.tSettings().setYesNo(u"FeedLinkInHead", true);
        s->session.tSettings().post();
        QVERIFY(s->session.publish(true, nullptr, &sent));
        QVERIFY(sent);
        QCOMPARE(testfiles::readBytes(m_server.filePath("Files.html")).count(kLinkLine), 1);
    }

    // A send of the feed stopped between its two renames left the feed
    // moved aside: Log On puts it back, as it does for the page.
    void logOnPutsBackAFeedMovedAside()
    {
        const std::unique_ptr<SessionOnServer> s = setup(QStringLiteral("releases.xml"));
        QVERIFY(testfiles::writeBytes(m_server.filePath(".releases.xml.wrenfold-old"), "old feed"));
        QVERIFY(s->session.logOn());
        QCOMPARE(testfiles::readBytes(m_server.filePath("releases.xml")), QByteArray("old feed"));
        QVERIFY(!QFileInfo::exists(m_server.filePath(".releases.xml.wrenfold-old")));
        s->session.logOff();
    }

    void headLink_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("expected");
        // Change File writes the page's lines with CR LF.
        const QByteArray markers = "<!-- LINKSTART -->\r\n<!-- LINKEND -->\r\n";
        QTest::newRow("not asked") << false << kPage << kPage;
        QByteArray linked = kPage;
        linked.replace("</head>\r\n", kLinkLine + "\r\n</head>\r\n");
        QTest::newRow("asked") << true << kPage << linked;
        QTest::newRow("asked, linked already") << true << linked << linked;
        const QByteArray own = "<head><link rel=alternate type=\"application/atom+xml\" href=\"old.xml\"></head>\r\n";
        QTest::newRow("asked, another feed linked") << true << own + markers << own + markers;
        QTest::newRow("asked, head on one line")
            << true << "<head><title>x</title></head>\r\n" + markers
            << "<head><title>x</title>\r\n" + kLinkLine + "\r\n</head>\r\n" + markers;
        QTest::newRow("asked, no head") << true << "<body>\r\n" + markers << "<body>\r\n" + markers;
    }

    // Change File puts exactly one link line in the head, and only when asked.
    void headLink()
    {
        QFETCH(bool, asked);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, expected);
        const std::unique_ptr<SessionOnServer> s = setup(QStringLiteral("releases.xml"), asked);
        QVERIFY(s->writePage(page));
        QVERIFY(s->session.changeFile());
        QCOMPARE(headOf(testfiles::readBytes(s->local("Files.html"))), headOf(expected));
        QVERIFY(QFileInfo::exists(s->local("releases.xml")));
        const bool noHead = !page.contains("</head>");
        QCOMPARE(s->session.lTrace().lines().contains(
                     "The page has no <head>: no link to the feed releases.xml was added to it"),
                 asked && noHead);
        QVERIFY(s->session.changeFile());
        QCOMPARE(headOf(testfiles::readBytes(s->local("Files.html"))), headOf(expected));
    }

    void feedNameIsChecked_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("beside the page") << "releases.xml" << QString();
        QTest::newRow("in a subfolder") << "feeds/releases.xml" << QString();
        QTest::newRow("climbs out") << "../releases.xml"
                                    << "The FeedFile \"../releases.xml\" climbs out of its folder with \"..\": the "
                                       "local page must stay in the Wrenfold folder";
        QTest::newRow("full path") << "/tmp/releases.xml"
                                   << "The FeedFile \"/tmp/releases.xml\" is a full path: give the page's name in "
                                      "the Wrenfold folder, such as Files.html or pages/index.html";
        QTest::newRow("the page") << "./Files.html"
                                  << "The FeedFile \"./Files.html\" is the page itself: give the feed a name of its "
                                     "own, such as releases.xml";
        QTest::newRow("own file") << "WFDefault.wfs"
                                  << "The FeedFile \"WFDefault.wfs\" names one of Wrenfold's own files: give the "
                                     "feed a name of its own, such as releases.xml";
    }

    void feedNameIsChecked()
    {
        QFETCH(QString, feed);
        QFETCH(QString, problem);
        QCOMPARE(wf::feedNameProblem(feed, QStringLiteral("Files.html")), problem);
    }
};

QTEST_GUILESS_MAIN(TestFeedPublish)
#include "tst_feedpublish.moc"
