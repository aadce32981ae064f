#pragma once

#include <QListView>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace wf {

class SessionLog;

// The view of a session status list (lTrace, lFTPTrace): uniform rows of
// 13 pixels on a silver background, single selection, no horizontal
// scrolling. It scrolls to its end whenever lines are added. Resting the
// mouse on a line shows the line's full text in a white hint window over the
// row, so that lines cut off at the right edge can be read.
class StatusList : public QListView
{
    Q_OBJECT

public:
    explicit StatusList(SessionLog &log, QWidget *parent = nullptr);
    ~StatusList() override;

    SessionLog &log() const { return m_log; }
    static constexpr int kRowHeight = 13;

    // The line under a vertical position in the viewport; -1 when none.
    int rowAt(int y) const;
    // The line whose hint is showing; -1 when none is.
    int hintRow() const { return m_hintRow; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The pointer is at `position` in the viewport (over the list or over
    // its hint); restarts the wait for a hint, or withdraws the hint of
    // another row.
    void pointerAt(const QPoint &position);
    void pointerGone();
    bool pointerOnList() const;
    void showHint();
    void hideHint();

    SessionLog &m_log;
    QPointer<QLabel> m_hint;
    QTimer m_restTimer;
    int m_restRow = -1;
    int m_hintRow = -1;
};

} // namespace wf
