#include "log/ui/StatusList.h"

#include "log/SessionLog.h"
#include "log/ui/StatusHint.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>

namespace wf {

StatusList::StatusList(SessionLog &log, QWidget *parent) : QListView(parent), m_log(log)
{
    setModel(&log);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QListView { background: silver; } QListView::item { height: %1px; padding: 0px; }")
                      .arg(kRowHeight));

    m_restTimer.setSingleShot(true);
    m_restTimer.setInterval(500);
    connect(&m_restTimer, &QTimer::timeout, this, &StatusList::showHint);
    connect(&log, &SessionLog::lineAdded, this, [this] { scrollToBottom(); });
}

StatusList::~StatusList()
{
    // No more events from the hint while it goes: by then it is no QLabel.
    if (m_hint)
        m_hint->removeEventFilter(this);
    delete m_hint;
}

int StatusList::rowAt(int y) const
{
    const QModelIndex first = indexAt(QPoint(1, 1));
    const int firstRow = first.isValid() ? first.row() : 0;
    // Rows are uniform; the first visible one may be partly scrolled away.
    const int offset = first.isValid() ? visualRect(first).top() : 0;
    return hintRowAt(y - offset, kRowHeight, firstRow, m_log.count());
}

void StatusList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    pointerAt(event->position().toPoint());
}

void StatusList::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // The hint lies over the row under the pointer: where the window system
    // hands the pointer to it, the pointer has not left the list.
    if (!pointerOnList())
        pointerGone();
}

bool StatusList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_hint) {
        if (event->type() == QEvent::MouseMove)
            pointerAt(viewport()->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()));
        else if (event->type() == QEvent::Leave && !pointerOnList())
            pointerGone();
    }
    return QListView::eventFilter(watched, event);
}

bool StatusList::pointerOnList() const
{
    return viewport()->rect().contains(viewport()->mapFromGlobal(QCursor::pos()));
}

void StatusList::pointerAt(const QPoint &position)
{
    const int row = rowAt(position.y());
    if (row != m_restRow) {
        // Moving onto another row withdraws the open hint; resting there
        // shows the new row's text.
        hideHint();
        m_restRow = row;
    }
    if (row >= 0 && m_hintRow != row)
        m_restTimer.start();
    else if (row < 0)
        m_restTimer.stop();
}

void StatusList::pointerGone()
{
    m_restTimer.stop();
    m_restRow = -1;
    hideHint();
}

void StatusList::showHint()
{
    if (m_restRow < 0 || m_restRow >= m_log.count())
        return;
    if (!m_hint) {
        // The hint lies over the row under the pointer. Transparent for
        // input, so that the pointer stays on the list and the hint stays
        // up while the pointer rests there.
        m_hint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                         Qt::WindowDoesNotAcceptFocus);
        m_hint->setAttribute(Qt::WA_ShowWithoutActivating);
        m_hint->setStyleSheet(QStringLiteral("QLabel { background: white; color: black; border: 1px solid gray; }"));
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->installEventFilter(this);
    }
    m_hint->setText(m_log.line(m_restRow));
    m_hint->adjustSize();
    const QRect row = visualRect(m_log.index(m_restRow));
    m_hint->move(viewport()->mapToGlobal(QPoint(0, row.top() - 2)));
    m_hint->show();
    m_hintRow = m_restRow;
}

void StatusList::hideHint()
{
    if (m_hint)
        m_hint->hide();
    m_hintRow = -1;
}

} // namespace wf
