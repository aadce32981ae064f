/*
 * Builds a hidden find bar from a line edit and three tool buttons whose clicks re-emit the bar's
 * own signals. An event filter on the line edit turns Enter, Shift+Enter and Esc into those same
 * signals, so the owner handles buttons and keys through one set of connections.
 */
#include "log/ui/StatusFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace wf {

StatusFindBar::StatusFindBar(QWidget *parent) : QWidget(parent), m_text(new QLineEdit(this))
{
    // The bar paints its own window-coloured ground instead of showing what lies behind it.
    setAutoFillBackground(true);
    m_text->setObjectName(QStringLiteral("edtFindStatus"));
    m_text->setPlaceholderText(QStringLiteral("Find"));
    m_text->setClearButtonEnabled(true);
    m_text->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    layout->addWidget(m_text, 1);
    const struct
    {
        const char *name;
        QChar symbol;
        const char *hint;
        // Each button's clicked signal is connected straight to one of the bar's signals through
        // this member pointer.
        void (StatusFindBar::*clicked)();
    } buttons[] = {
        {"btnFindPrevious", QChar(0x25b2), "Find the previous line (Shift+Enter)", &StatusFindBar::findPrevious},
        {"btnFindNext", QChar(0x25bc), "Find the next line (Enter)", &StatusFindBar::findNext},
        {"btnFindClose", QChar(0x2715), "Close (Esc)", &StatusFindBar::closed},
    };
    for (const auto &b : buttons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.symbol);
        button->setToolTip(QString::fromLatin1(b.hint));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, b.clicked);
        layout->addWidget(button);
    }
    connect(m_text, &QLineEdit::textChanged, this, &StatusFindBar::textChanged);
    hide();
}

QString StatusFindBar::text() const
{
    return m_text->text();
}

void StatusFindBar::open()
{
    show();
    // Raised above the list's other children; the text is selected so that typing replaces the
    // last search.
    raise();
    m_text->selectAll();
    m_text->setFocus(Qt::ShortcutFocusReason);
}

void StatusFindBar::setFound(bool found)
{
    // A pale red box says that no line holds the text.
    m_text->setStyleSheet(found ? QString() : QStringLiteral("QLineEdit { background: #ffc8c8; color: black; }"));
}

bool StatusFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit findPrevious();
            else
                emit findNext();
            // The key is consumed so that the line edit does not also act on it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit closed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
