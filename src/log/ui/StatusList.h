#pragma once

#include "log/ui/StatusColours.h"

#include <QListView>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace wf {

class SessionLog;
class StatusFindBar;
class UserPrompts;

// The view of a session status list (lTrace, lFTPTrace): uniform rows of
// 13 pixels on a silver background (dark grey under a dark palette), each
// kind of line in its own colour (see StatusColours), no horizontal
// scrolling. It scrolls to its end whenever lines are added. Resting the
// mouse on a line shows the line's full text in a white hint window over the
// row, so that lines cut off at the right edge can be read.
//
// Its context menu: Copy (the selected lines, Ctrl+C), Copy All, Find
// (Ctrl+F; a bar under the list, F3 and Shift+F3 for the next and previous
// line; every line that holds the text is marked) and Clear, which asks
// first. The colours and marks change only how lines are shown: the text,
// Save and Print stay the same.
class StatusList : public QListView
{
    Q_OBJECT

public:
    explicit StatusList(SessionLog &log, QWidget *parent = nullptr);
    ~StatusList() override;

    SessionLog &log() const { return m_log; }
    static constexpr int kRowHeight = 13;

    // Where Clear asks whether to empty the list (No is the default). Not
    // owned; must outlive the list. Without it the list offers no Clear.
    void setPrompts(UserPrompts *prompts);
    // A text shown in the empty list, gone with its first line.
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }

    // The selected lines, in list order, one per line, to the clipboard.
    void copySelected();
    // Every line, in list order, to the clipboard.
    void copyAll();
    // Opens the find bar.
    void openFind();
    // Selects the next (or previous) line after the current one that holds
    // `text`, going on from the other end, and marks every line that holds
    // it; returns its row, -1 when no line holds it.
    int find(const QString &text, bool forward = true);
    // The text whose lines are marked; empty when the find bar is closed.
    const QString &findText() const { return m_findText; }
    StatusFindBar *findBar() const { return m_findBar; }
    // Asks, then empties the list.
    void clearLog();
    // The colours in force.
    const StatusColours &colours() const { return m_colours; }

    // The line under a vertical position in the viewport; -1 when none.
    int rowAt(int y) const;
    // The line whose hint is showing; -1 when none is.
    int hintRow() const { return m_hintRow; }

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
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
    // Picks the ground and the line colours for the palette in force.
    void applyColours();
    void buildActions();
    // Looks for `text` from `from` on; see find().
    int findFrom(const QString &text, int from, bool forward);
    void closeFind();
    void placeFindBar();

    SessionLog &m_log;
    UserPrompts *m_prompts = nullptr;
    QString m_placeholder;
    QString m_findText;
    StatusFindBar *m_findBar;
    StatusColours m_colours;
    QPointer<QLabel> m_hint;
    QPointer<QWidget> m_paletteSource; // the parent, whose palette decides the colours
    QTimer m_restTimer;
    int m_restRow = -1;
    int m_hintRow = -1;
};

} // namespace wf
