#include "log/SessionLog.h"
#include "log/ui/StatusList.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

namespace {

// Notes the global positions of the pointer moves that a window receives.
class MoveRecorder : public QObject
{
public:
    QList<QPoint> moves;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            moves << static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        return false;
    }
};

} // namespace

// The hint of a status line on a real X server (the test runs under its own
// Xvfb): the hint window lies over the row under the pointer, and must not
// take the pointer from the list, or it would vanish at once for exactly
// the long lines that need it.
class TestStatusHint : public QObject
{
    Q_OBJECT

    static constexpr int kWaitMs = 60000; // a bound for a loaded machine; each wait ends on its event

    static QLabel *shownHint()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *label = qobject_cast<QLabel *>(widget); label && label->isVisible())
                return label;
        }
        return nullptr;
    }

private slots:
    void hintStaysWhileThePointerRests()
    {
        wf::SessionLog log;
        const QString longLine = "SERVER: 250 " + QString(200, QLatin1Char('x'));
        log.addStatusLine(longLine);
        log.addStatusLine("short");
        wf::StatusList list(log);
        list.resize(220, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        MoveRecorder recorder;
        list.windowHandle()->installEventFilter(&recorder);

        const QPoint onRow = list.viewport()->mapToGlobal(QPoint(20, 4));
        QCursor::setPos(onRow);
        QTRY_VERIFY_WITH_TIMEOUT(list.hintRow() == 0 && shownHint(), kWaitMs);
        QLabel *hint = shownHint();
        hint->windowHandle()->installEventFilter(&recorder);
        QCOMPARE(hint->text(), longLine);
        QVERIFY(hint->geometry().contains(onRow));

        // The pointer rests, moving a little over the hint: whichever window
        // the move goes to, the hint stays.
        const QPoint nudged = onRow + QPoint(3, 0);
        QCursor::setPos(nudged);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.moves.contains(nudged) || list.hintRow() < 0, kWaitMs);
        QCOMPARE(list.hintRow(), 0);
        QVERIFY(hint->isVisible());

        // Onto the next row: the hint goes, and resting brings the new text.
        QCursor::setPos(list.viewport()->mapToGlobal(QPoint(20, wf::StatusList::kRowHeight + 4)));
        QTRY_VERIFY_WITH_TIMEOUT(list.hintRow() == 1, kWaitMs);
        QCOMPARE(hint->text(), QStringLiteral("short"));

        // Off the list: no hint.
        QCursor::setPos(list.mapToGlobal(QPoint(400, 400)));
        QTRY_VERIFY_WITH_TIMEOUT(list.hintRow() < 0, kWaitMs);
        QVERIFY(!hint->isVisible());
    }
};

QTEST_MAIN(TestStatusHint)
#include "tst_statushint.moc"
