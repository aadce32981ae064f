/*
 * Shows a SessionLog as a uniform-height list view whose delegate colours each line by its kind
 * and highlights lines holding the find text. The find bar is a child placed in a bottom viewport
 * margin; it asks through signals, and the list searches with SessionLog::findLine and moves the
 * current index to a hit. Copy, find and clear are widget actions that also fill the context menu.
 * Colours follow the parent's palette through an event filter. A hover hint, shown after the
 * pointer rests 500 ms on a row, displays that row's full text in a parentless tool-tip label.
 */
#include "log/ui/StatusList.h"

#include "base/UserPrompts.h"
#include "log/SessionLog.h"
#include "log/ui/StatusFindBar.h"
#include "log/ui/StatusHint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace wf {

namespace {

// Paints each line in the colour of its kind, on the find colour where it
// holds the text being looked for. The text itself is the model's.
class StatusLineDelegate : public QStyledItemDelegate
{
public:
    explicit StatusLineDelegate(StatusList *list) : QStyledItemDelegate(list), m_list(list) {}

protected:
    // The line is read from the log rather than from the display value, so its kind is judged on
    // the raw text. The match ignores case, as findLine() does, so highlighted lines are the ones
    // a search can reach.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString line = m_list->log().line(index.row());
        option->palette.setColor(QPalette::Text, m_list->colours().text(colourRoleOf(lineKindOf(line))));
        if (!m_list->findText().isEmpty() && line.contains(m_list->findText(), Qt::CaseInsensitive))
            option->backgroundBrush = m_list->colours().found;
    }

private:
    StatusList *m_list;
};

} // namespace

StatusList::StatusList(SessionLog &log, QWidget *parent)
    : QListView(parent), m_log(log), m_findBar(new StatusFindBar(this)), m_colours(QApplication::palette())
{
    setModel(&log);
    setItemDelegate(new StatusLineDelegate(this));
    // Uniform sizes let the view take one row's height for all; rowAt() counts rows by kRowHeight
    // on the same footing.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The parent's palette, not the list's own, decides the light or dark ground; its palette
    // changes reach eventFilter().
    m_paletteSource = parentWidget();
    if (m_paletteSource)
        m_paletteSource->installEventFilter(this);
    applyColours();
    buildActions();

    m_restTimer.setSingleShot(true);
    // Single shot and restarted by pointerAt(), so the hint shows only after the pointer stays 500
    // ms on one row.
    m_restTimer.setInterval(500);
    connect(&m_restTimer, &QTimer::timeout, this, &StatusList::showHint);
    connect(&log, &SessionLog::lineAdded, this, [this] { scrollToBottom(); });
    // A reset removes the row the hint may be showing.
    connect(&log, &QAbstractItemModel::modelReset, this, &StatusList::hideHint);
    connect(m_findBar, &StatusFindBar::findNext, this, [this] { find(m_findBar->text(), true); });
    connect(m_findBar, &StatusFindBar::findPrevious, this, [this] { find(m_findBar->text(), false); });
    connect(m_findBar, &StatusFindBar::textChanged, this, [this](const QString &text) {
        // Typing looks from the current line on, so that it stays while
        // it still holds the text.
        const QModelIndex current = currentIndex();
        findFrom(text, current.isValid() ? current.row() : 0, true);
    });
    connect(m_findBar, &StatusFindBar::closed, this, &StatusList::closeFind);
}

void StatusList::buildActions()
{
    const struct
    {
        const char *name;
        const char *caption;
        QKeySequence keys;
        void (StatusList::*triggered)();
    } actions[] = {
        {"actCopyStatus", "&Copy", QKeySequence::Copy, &StatusList::copySelected},
        {"actCopyAllStatus", "Copy &All", QKeySequence(), &StatusList::copyAll},
        {"actFindStatus", "&Find...", QKeySequence::Find, &StatusList::openFind},
        {"actClearStatus", "C&lear...", QKeySequence(), &StatusList::clearLog},
    };
    for (const auto &a : actions) {
        auto *action = new QAction(QString::fromLatin1(a.caption), this);
        action->setObjectName(QString::fromLatin1(a.name));
        action->setShortcut(a.keys);
        // Shortcuts work only while the focus is in the list or one of its children, such as the
        // find bar's text box.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, a.triggered);
        addAction(action);
    }
    // The next and previous line of the find bar, from the list as well.
    const struct
    {
        QKeySequence keys;
        bool forward;
    } steps[] = {{QKeySequence::FindNext, true}, {QKeySequence::FindPrevious, false}};
    // These actions have no text, so contextMenuEvent() leaves them out of the menu; with no find
    // text yet, they open the bar instead of searching.
    for (const auto &step : steps) {
        auto *action = new QAction(this);
        action->setShortcut(step.keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, forward = step.forward] {
            if (m_findBar->text().isEmpty())
                openFind();
            else
                find(m_findBar->text(), forward);
        });
        addAction(action);
    }
}

StatusList::~StatusList()
{
    if (m_paletteSource)
        m_paletteSource->removeEventFilter(this);
    // No more events from the hint while it goes: by then it is no QLabel.
    if (m_hint)
        m_hint->removeEventFilter(this);
    // The hint label is made without a parent, so the list deletes it.
    delete m_hint;
}

void StatusList::setPrompts(UserPrompts *prompts)
{
    m_prompts = prompts;
}

void StatusList::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    viewport()->update();
}

void StatusList::copySelected()
{
    QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // selectedRows() comes in selection order; sorting puts the copied lines in log order.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    lines.reserve(selected.size());
    for (const QModelIndex &index : std::as_const(selected))
        lines << m_log.line(index.row());
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void StatusList::copyAll()
{
    if (m_log.count() > 0)
        QGuiApplication::clipboard()->setText(m_log.lines().join(QLatin1Char('\n')));
}

void StatusList::openFind()
{
    m_findBar->open();
    // Placed after opening, when the bar is visible, so that the lines make room for it. The bar's
    // earlier text becomes the highlight again.
    placeFindBar();
    m_findText = m_findBar->text();
    viewport()->update();
}

void StatusList::closeFind()
{
    m_findBar->hide();
    placeFindBar();
    // Clearing the find text removes the highlight; the focus goes back to the list from the
    // closing bar.
    m_findText.clear();
    viewport()->update();
    setFocus(Qt::OtherFocusReason);
}

int StatusList::find(const QString &text, bool forward)
{
    const QModelIndex current = currentIndex();
    const int count = m_log.count();
    int from = forward ? 0 : count - 1;
    if (current.isValid() && count > 0)
        from = forward ? (current.row() + 1) % count : (current.row() + count - 1) % count;
    return findFrom(text, from, forward);
}

int StatusList::findFrom(const QString &text, int from, bool forward)
{
    m_findText = text;
    const int row = m_log.findLine(text, from, forward);
    // An empty text is not marked as a failure, so the box is not red while it is empty.
    m_findBar->setFound(row >= 0 || text.isEmpty());
    if (row >= 0) {
        const QModelIndex found = m_log.index(row);
        setCurrentIndex(found);
        scrollTo(found);
    }
    // Repaints so that the delegate redraws the highlight for the new text.
    viewport()->update();
    return row;
}

void StatusList::clearLog()
{
    // Without prompts nobody can be asked, so the log is never cleared; the question defaults to
    // No.
    if (!m_prompts || m_log.count() == 0)
        return;
    const QString question = QStringLiteral("Clear the %1 lines of this session status list? Lines that were not "
                                            "saved or printed are lost.")
                                 .arg(m_log.count());
    if (m_prompts->message(MessageIcon::Question, question, MessageButtons::YesNo, Answer::No) == Answer::Yes)
        m_log.clear();
}

void StatusList::applyColours()
{
    const QPalette &palette = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    m_colours = StatusColours(palette);
    // The first arg() fills %1 and %2, leaving %3 for the row height.
    const QString sheet = QStringLiteral("QListView { background: %1; color: %2; } "
                                         "QListView::item { height: %3px; padding: 0px; }")
                              .arg(m_colours.background.name(), m_colours.text(ColourRole::Text).name())
                              .arg(kRowHeight);
    // A new style sheet changes the list's own palette: set it only when it
    // differs, or the change would come back here.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

bool StatusList::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        // The list's own palette is its style sheet's: the palette it sits
        // in is its parent's, which it watches.
        if (m_paletteSource)
            m_paletteSource->removeEventFilter(this);
        m_paletteSource = parentWidget();
        if (m_paletteSource)
            m_paletteSource->installEventFilter(this);
        applyColours();
    } else if (event->type() == QEvent::ApplicationPaletteChange) {
        applyColours();
    }
    return QListView::event(event);
}

void StatusList::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    for (QAction *action : actions()) {
        // Only actions with a caption belong in the menu; the find-step actions stay
        // keyboard-only.
        if (action->text().isEmpty())
            continue;
        const QString name = action->objectName();
        if (name == QLatin1String("actCopyStatus"))
            action->setEnabled(selectionModel()->hasSelection());
        else if (name == QLatin1String("actCopyAllStatus"))
            action->setEnabled(m_log.count() > 0);
        // Clear is offered only when prompts were given, after a separator.
        if (name == QLatin1String("actClearStatus")) {
            if (!m_prompts)
                continue;
            action->setEnabled(m_log.count() > 0);
            menu.addSeparator();
        }
        menu.addAction(action);
    }
    menu.exec(event->globalPos());
}

void StatusList::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The placeholder is drawn only over an empty list: italic, word-wrapped, inset 6 pixels.
    if (m_placeholder.isEmpty() || m_log.count() > 0)
        return;
    QPainter painter(viewport());
    QFont font = painter.font();
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(m_colours.text(ColourRole::Text));
    painter.drawText(viewport()->rect().adjusted(6, 6, -6, -6), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap,
                     m_placeholder);
}

void StatusList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    placeFindBar();
}

void StatusList::placeFindBar()
{
    // The bar lies under the lines, beside the scroll bar; the lines make
    // room for it.
    const int height = m_findBar->isVisible() ? m_findBar->sizeHint().height() : 0;
    setViewportMargins(0, 0, 0, height);
    const QRect lines = viewport()->geometry();
    // A QRect's bottom() is its last pixel row, so bottom() + 1 puts the bar on the first row
    // below the viewport, in the margin just reserved.
    m_findBar->setGeometry(lines.left(), lines.bottom() + 1, lines.width(), height);
}

int StatusList::rowAt(int y) const
{
    // The row under the viewport's top-left corner is the first visible one.
    const QModelIndex first = indexAt(QPoint(1, 1));
    const int firstRow = first.isValid() ? first.row() : 0;
    // Rows are uniform; the first visible one may be partly scrolled away.
    const int offset = first.isValid() ? visualRect(first).top() : 0;
    // Subtracting the first row's top adds back its hidden part: with its top at -5, y = 0 lies 5
    // pixels into that row.
    return hintRowAt(y - offset, kRowHeight, firstRow, m_log.count());
}

void StatusList::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // A scroll area's mouse events arrive in viewport coordinates, the same ones rowAt() uses and
    // the hint's moves are mapped to.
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
    if (watched == m_paletteSource && event->type() == QEvent::PaletteChange)
        applyColours();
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
    // QCursor::pos() is read because a Leave event carries no position.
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
    // While the hint for this row is up, moves leave it alone; until then each move restarts the
    // timer, so the hint waits for the pointer to rest.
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
    // The row may be gone since the timer started, for example after a clear.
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
        // Plain text, so markup-like characters in a line are shown as written.
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->installEventFilter(this);
    }
    m_hint->setText(m_log.line(m_restRow));
    // Sized to the whole line, which the list itself never elides or scrolls sideways.
    m_hint->adjustSize();
    const QRect row = visualRect(m_log.index(m_restRow));
    // Placed 2 pixels above the row at the viewport's left edge, so the hint covers the row it
    // shows.
    m_hint->move(viewport()->mapToGlobal(QPoint(0, row.top() - 2)));
    m_hint->show();
    m_hintRow = m_restRow;
}

void StatusList::hideHint()
{
    if (m_hint)
        m_hint->hide();
    // Forgetting the shown row lets a later rest on the same row show the hint again.
    m_hintRow = -1;
}

} // namespace wf
