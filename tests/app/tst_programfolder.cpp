// Where Wrenfold keeps its files, and where Help finds the user guide: beside
// the program in a build tree, in the user's data folder and the
// installation's documentation folder once installed.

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
// it and the place of the guide in the documentation folder.
struct Layout
{
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("bin"));
    QString data = root.filePath(QStringLiteral("data/Wrenfold"));
    QString beside = QDir::cleanPath(bin + QStringLiteral("/" WF_USER_GUIDE));
    QString installed = QDir::cleanPath(bin + QStringLiteral("/" WF_DOCDIR_FROM_BINDIR "/" WF_USER_GUIDE));

    // With a guide beside the program and one in the documentation folder,
    // as told.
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
    QTest::addColumn<bool>("guideBeside");
    QTest::addColumn<bool>("guideInstalled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("usesData");

    QTest::newRow("build tree") << true << false << false << false;
    QTest::newRow("copied without the guide") << false << false << false << false;
    // An installation that its user (root, or the owner of the prefix) can
    // write is still no place for Setups.
    QTest::newRow("installed, writable") << false << true << false << true;
    QTest::newRow("read-only folder") << true << false << true << true;
}

void TestProgramFolder::programFolder()
{
    QFETCH(bool, guideBeside);
    QFETCH(bool, guideInstalled);
    QFETCH(bool, readOnly);
    QFETCH(bool, usesData);

    Layout layout(guideBeside, guideInstalled);
    if (readOnly) {
        QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(layout.bin).isWritable())
            QSKIP("the folder stays writable for this user (root)");
    }
    const QString chosen = wf::programFolderFor(layout.bin, layout.data);
    QFile::setPermissions(layout.bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(chosen, (usesData ? layout.data : layout.bin) + QLatin1Char('/'));
    QCOMPARE(wf::isInstalledProgram(layout.bin), guideInstalled);
}

void TestProgramFolder::guidePlaces()
{
    // The documentation folder of a prefix: share/doc/wrenfold beside bin.
    const QStringList places = wf::userGuidePlaces(QStringLiteral("/opt/wf/bin"));
    QCOMPARE(places.size(), 2);
    QCOMPARE(places.at(0), QStringLiteral("/opt/wf/bin/" WF_USER_GUIDE));
    QCOMPARE(places.at(1), QDir::cleanPath(QStringLiteral("/opt/wf/bin/" WF_DOCDIR_FROM_BINDIR "/" WF_USER_GUIDE)));
    QVERIFY(places.at(1).startsWith(QStringLiteral("/opt/wf/")));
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
