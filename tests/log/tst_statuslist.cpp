#include "ScriptedPrompts.h"

#include "log/SessionLog.h"
#include "log/ui/StatusColours.h"
#include "log/ui/StatusFindBar.h"
#include "log/ui/StatusList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using wf::ColourRole;
using wf::LineKind;

namespace {

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility rules reckon them.
double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, Qt::white);
    return palette;
}

// A list of some lines, shown in a window of its own, as the main window
// shows it in a panel.
struct ShownList
{
    wf::SessionLog log;
    QWidget window;
    wf::StatusList &list = *new wf::StatusList(log, &window);

    explicit ShownList(const QStringList &lines)
    {
        log.addStatusLines(lines);
        (new QVBoxLayout(&window))->addWidget(&list);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
    }

    // The colour at the right end of `row`, where no text is.
    QColor groundOf(int row)
    {
        const QImage image = list.viewport()->grab().toImage();
        const QRect rect = list.visualRect(log.index(row));
        return image.pixelColor(rect.right() - 2, rect.center().y());
    }
};

const QStringList kLines = {"CLIENT: USER wren", "SERVER: 331 Username ok, send password.", "Finished download",
                            "SERVER: 230 Login successful.", "TRANSFER END."};

} // namespace

class TestStatusList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setPalette(QPalette()); }

    // Each kind of line, told by its prefix, and the colour role it is
    // shown in.
    void lineKinds_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<ColourRole>("role");
        QTest::newRow("client") << "CLIENT: USER wren" << LineKind::Client << ColourRole::Client;
        QTest::newRow("server") << "SERVER: 230 Login successful." << LineKind::Server << ColourRole::Server;
        QTest::newRow("info") << "INFO: Connected to 127.0.0.1" << LineKind::Info << ColourRole::Info;
        QTest::newRow("start line") << "Start Line found at : 12" << LineKind::Merge << ColourRole::Merge;
        QTest::newRow("end line") << "End Line found at : 15" << LineKind::Merge << ColourRole::Merge;
        QTest::newRow("deleted line") << "Line : 13 deleted." << LineKind::Merge << ColourRole::Merge;
        QTest::newRow("merge done") << "File change completed.: " << LineKind::Merge << ColourRole::Merge;
        QTest::newRow("transfer begin") << "TRANSFER BEGIN." << LineKind::Transfer << ColourRole::Transfer;
        QTest::newRow("transfer count") << "TRANSFER: 1234 Bytes" << LineKind::Transfer << ColourRole::Transfer;
        QTest::newRow("transfer end") << "TRANSFER END." << LineKind::Transfer << ColourRole::Transfer;
        QTest::newRow("error event") << "ERR Event: 9Access denied" << LineKind::ErrEvent << ColourRole::Error;
        QTest::newRow("exception") << "EXCEPTION: Not logged on" << LineKind::Exception << ColourRole::Error;
        QTest::newRow("closing line") << "Finished download" << LineKind::Plain << ColourRole::Text;
        QTest::newRow("warning") << "Warning: the backup was not kept" << LineKind::Plain << ColourRole::Text;
        QTest::newRow("other letter case") << "client: USER wren" << LineKind::Plain << ColourRole::Text;
        QTest::newRow("prefix later in the line") << "Finished: SERVER: 230" << LineKind::Plain << ColourRole::Text;
        QTest::newRow("empty") << "" << LineKind::Plain << ColourRole::Text;
    }

    void lineKinds()
    {
        QFETCH(QString, line);
        QFETCH(LineKind, kind);
        QFETCH(ColourRole, role);
        QCOMPARE(wf::lineKindOf(line), kind);
        QCOMPARE(wf::colourRoleOf(kind), role);
    }

    // Every role reads on the list's ground under a light and a dark
    // palette, and the roles are told apart from each other.
    void coloursReadOnBothPalettes_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("dark");
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
        QTest::newRow("light") << light << false;
        QTest::newRow("dark") << darkPalette() << true;
    }

    void coloursReadOnBothPalettes()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, dark);
        const wf::StatusColours colours(palette);
        QCOMPARE(colours.dark, dark);
        const QList<ColourRole> roles = {ColourRole::Text,  ColourRole::Client,   ColourRole::Server, ColourRole::Info,
                                         ColourRole::Merge, ColourRole::Transfer, ColourRole::Error};
        QSet<QRgb> seen;
        for (ColourRole role : roles) {
            const QColor text = colours.text(role);
            QVERIFY2(contrast(text, colours.background) >= 4.5, qPrintable(text.name()));
            QVERIFY2(contrast(text, colours.found) >= 3.0, qPrintable(text.name()));
            seen.insert(text.rgb());
        }
        QCOMPARE(seen.size(), roles.size());
    }

    // The list takes the palette's side: silver under a light one, as
    // always, a dark ground under a dark one; the text of the lines stays.
    void groundFollowsThePalette()
    {
        {
            ShownList shown(kLines);
            QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
            QVERIFY(!shown.list.colours().dark);
            QCOMPARE(shown.groundOf(2), QColor(0xc0, 0xc0, 0xc0));
        }
        {
            // A window whose palette turns dark takes its list along.
            ShownList shown(kLines);
            QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
            shown.window.setPalette(darkPalette());
            QVERIFY(shown.list.colours().dark);
            QCOMPARE(shown.groundOf(2), shown.list.colours().background);
        }
        QApplication::setPalette(darkPalette());
        ShownList shown(kLines);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        QVERIFY(shown.list.colours().dark);
        QCOMPARE(shown.groundOf(2), shown.list.colours().background);
        QCOMPARE(shown.log.lines(), kLines);
    }

    // Copy takes the selected lines in list order, Ctrl+C as well; Copy All
    // takes every line, those of a numbered run among them.
    void copy()
    {
        ShownList shown(kLines);
        shown.log.addNumberedLines(QStringLiteral("Line : "), 13, 2, QStringLiteral(" deleted."));
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        QItemSelectionModel *selection = shown.list.selectionModel();
        selection->select(shown.log.index(3), QItemSelectionModel::Select);
        selection->select(shown.log.index(1), QItemSelectionModel::Select);
        selection->select(shown.log.index(6), QItemSelectionModel::Select);

        shown.list.copySelected();
        QCOMPARE(QGuiApplication::clipboard()->text(), kLines.at(1) + '\n' + kLines.at(3) + "\nLine : 14 deleted.");

        QGuiApplication::clipboard()->clear();
        shown.list.setFocus();
        QTest::keyClick(&shown.list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), kLines.at(1) + '\n' + kLines.at(3) + "\nLine : 14 deleted.");

        shown.list.findChild<QAction *>("actCopyAllStatus")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 (kLines + QStringList{"Line : 13 deleted.", "Line : 14 deleted."}).join('\n'));
    }

    // Find: Ctrl+F opens the bar, Enter and Shift+Enter step through the
    // lines that hold the text (going on from the other end), each of them
    // marked; a text that no line holds marks the box; closing the bar
    // takes the marks away.
    void find()
    {
        ShownList shown(kLines);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.list.setFocus();
        QTest::keyClick(&shown.list, Qt::Key_F, Qt::ControlModifier);
        wf::StatusFindBar *bar = shown.list.findBar();
        QVERIFY(bar->isVisible());
        auto *box = bar->findChild<QLineEdit *>("edtFindStatus");
        QVERIFY(box->hasFocus());

        QTest::keyClicks(box, "server");
        QCOMPARE(shown.list.currentIndex().row(), 1);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shown.list.currentIndex().row(), 3);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shown.list.currentIndex().row(), 1);
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(shown.list.currentIndex().row(), 3);
        QCOMPARE(shown.list.selectionModel()->selectedRows().size(), 1);

        shown.list.clearSelection();
        shown.list.setCurrentIndex(QModelIndex());
        const QColor found = shown.list.colours().found;
        QCOMPARE(shown.groundOf(1), found);
        QCOMPARE(shown.groundOf(3), found);
        QCOMPARE(shown.groundOf(2), shown.list.colours().background);

        QCOMPARE(shown.list.find("no such text"), -1);
        QVERIFY(!box->styleSheet().isEmpty());
        QCOMPARE(shown.list.find("transfer", false), 4);
        QVERIFY(box->styleSheet().isEmpty());

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(shown.list.findText().isEmpty());
        shown.list.clearSelection();
        shown.list.setCurrentIndex(QModelIndex());
        QCOMPARE(shown.groundOf(4), shown.list.colours().background);
    }

    // Clear asks, No being the default; only Yes empties the list.
    void clearAsks()
    {
        ShownList shown(kLines);
        QVERIFY(shown.list.findChild<QAction *>("actClearStatus"));
        shown.list.clearLog(); // no prompts given: nothing is offered, nothing happens
        QCOMPARE(shown.log.count(), kLines.size());
        ScriptedPrompts prompts;
        shown.list.setPrompts(&prompts);
        const QString question = QStringLiteral("Clear the 5 lines of this session status list? Lines that were not "
                                                "saved or printed are lost.");
        prompts.expectMessage(wf::MessageIcon::Question, question, wf::Answer::No);
        shown.list.clearLog();
        QCOMPARE(shown.log.count(), kLines.size());
        QCOMPARE(prompts.shown().last().defaultAnswer, wf::Answer::No);
        prompts.expectMessage(wf::MessageIcon::Question, question, wf::Answer::Yes);
        shown.list.clearLog();
        QCOMPARE(shown.log.count(), 0);
        shown.list.clearLog(); // an empty list: nothing to ask
        QVERIFY(prompts.verifyAllUsed());
    }

    // The placeholder stands in the empty list only.
    void placeholderGoesWithTheFirstLine()
    {
        ShownList shown({});
        shown.list.setPlaceholderText(QStringLiteral("Start here"));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        const auto textPixels = [&shown] {
            const QImage image = shown.list.viewport()->grab().toImage();
            const QColor ground = shown.list.colours().background;
            int count = 0;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) != ground;
            }
            return count;
        };
        QVERIFY(textPixels() > 0);
        shown.log.AddStatusLine(QString());
        QCOMPARE(textPixels(), 0);
    }
};

QTEST_MAIN(TestStatusList)
#include "tst_statuslist.moc"
