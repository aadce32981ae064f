// Where Wrenfold keeps its files, and where Help finds the user guide: beside
// a program that stands beside the portable marker (a build tree), in the
// user's data folder for every other program; the guide beside the program
// or in the installation's share/wrenfold.

#include "app/ProgramFolder.h"
#include "app/UserGuide.h"

#include "ScriptedPrompts.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using wf::MessageIcon;

namespace {

// A prefix with a bin folder for the program, the place of the guide beside
// it and the place of the guide in the installation's data folder.
struct Layout
{
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("bin"));
    QString data = root.filePath(QStringLiteral("data/Wrenfold"));
    QString beside = QDir::cleanPath(bin + QStringLiteral("/" WF_USER_GUIDE));
    QString installed = QDir::cleanPath(bin + QStringLiteral("/" WF_GUIDEDIR_FROM_BINDIR "/" WF_USER_GUIDE));
    QString marker = QDir::cleanPath(bin + QStringLiteral("/" WF_PORTABLE_MARKER));

    // With a guide beside the program and one in the installation, as told.
    Layout(bool guideBeside, bool guideInstalled)
    {
        QDir().mkpath(bin);
        if (guideBeside)
            place(beside);
        if (guideInstalled)
            place(installed);
    }

    static void place(const QString &guide)
    {
        QDir().mkpath(QFileInfo(guide).path());
        QVERIFY(testfiles::writeBytes(guide, "<html></html>\n"));
    }
};

} // namespace

class TestProgramFolder : public QObject
{
    Q_OBJECT

private slots:
    void programFolder_data();
    void programFolder();
    void guidePlaces();
    void help_data();
    void help();
};

void TestProgramFolder::programFolder_data()
{
    QTest::addColumn<QString>("marker"); // "file", "link" or empty
    QTest::addColumn<bool>("guideInstalled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("usesData");

    QTest::newRow("build tree") << "file" << false << false << false;
    // An installation that its user (root, or the owner of the prefix) can
    // write is no place for Setups, with or without its documentation.
    QTest::newRow("installed, writable") << "" << true << false << true;
    QTest::newRow("installed without its share folder") << "" << false << false << true;
    QTest::newRow("marker planted as a link") << "link" << false << false << true;
    QTest::newRow("read-only folder") << "file" << false << true << true;
}

void TestProgramFolder::programFolder()
{
    QFETCH(QString, marker);
    QFETCH(bool, guideInstalled);
    QFETCH(bool, readOnly);
    QFETCH(bool, usesData);

    Layout layout(false, guideInstalled);
    if (marker == QLatin1String("file"))
        QVERIFY(testfiles::writeBytes(layout.marker, "portable\n"));
    if (marker == QLatin1String("link")) {
        const QString elsewhere = layout.root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(testfiles::writeBytes(elsewhere, "portable\n"));
        QVERIFY(QFile::link(elsewhere, layout.marker));
    }
    if (readOnly) {
        QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(layout.bin).isWritable())
            QSKIP("the folder stays writable for this user (root)");
    }
    const QString chosen = wf::programFolderFor(layout.bin, layout.data);
    QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(chosen, (usesData ? layout.data : layout.bin) + QLatin1Char('/'));
}

void TestProgramFolder::guidePlaces()
{
    // The guide's folder of a prefix: share/wrenfold beside bin, which stays
    // where a system leaves out share/doc.
    const QStringList places = wf::userGuidePlaces(QStringLiteral("/opt/wf/bin"));
    QCOMPARE(places.size(), 2);
    QCOMPARE(places.at(0), QStringLiteral("/opt/wf/bin/" WF_USER_GUIDE));
    QCOMPARE(places.at(1), QStringLiteral("/opt/wf/share/wrenfold/" WF_USER_GUIDE));
}

void TestProgramFolder::help_data()
{
    QTest::addColumn<bool>("guideBeside");
    QTest::addColumn<bool>("guideInstalled");
    QTest::addColumn<bool>("handlerTakesIt");
    QTest::addColumn<QString>("opened"); // "beside", "installed" or empty
    QTest::addColumn<QString>("error");  // "missing", "not opened" or empty

    QTest::newRow("beside the program") << true << false << true << "beside"
                                        << "";
    QTest::newRow("installed") << false << true << true << "installed"
                               << "";
    QTest::newRow("both: the one beside first") << true << true << true << "beside"
                                                << "";
    QTest::newRow("missing") << false << false << true << ""
                             << "missing";
    QTest::newRow("no program for HTML") << false << true << false << "installed"
                                         << "not opened";
}

void TestProgramFolder::help()
{
    QFETCH(bool, guideBeside);
    QFETCH(bool, guideInstalled);
    QFETCH(bool, handlerTakesIt);
    QFETCH(QString, opened);
    QFETCH(QString, error);

    Layout layout(guideBeside, guideInstalled);
    const QString guide = opened == QLatin1String("beside") ? layout.beside : layout.installed;

    ScriptedPrompts prompts;
    prompts.openUrlSucceeds = handlerTakesIt;
    if (error == QLatin1String("missing"))
        prompts.expectMessage(MessageIcon::Error, QStringLiteral("The user guide was not found. It was looked for as "
                                                                 "%1 and as %2.")
                                                      .arg(layout.beside, layout.installed));
    if (error == QLatin1String("not opened"))
        prompts.expectMessage(MessageIcon::Error, QStringLiteral("The user guide %1 could not be opened: no program "
                                                                 "to show HTML files was found. Open it in your web "
                                                                 "browser.")
                                                      .arg(guide));
    wf::openUserGuide(prompts, layout.bin);
    QCOMPARE(prompts.openedUrls, opened.isEmpty() ? QStringList() : QStringList{guide});
    QVERIFY(prompts.verifyAllUsed());
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
