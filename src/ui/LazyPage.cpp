#include "ui/LazyPage.h"

#include <QStackedLayout>

namespace wf {

LazyPage::LazyPage(Build build, QWidget *parent) : QWidget(parent), m_build(std::move(build))
{
    // A stacked layout sizes its one widget as the tab widget sizes a page,
    // and passes its size hints on as they are.
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QWidget *LazyPage::content()
{
    if (m_content || !m_build)
        return m_content;
    // Taken first: whatever the controls ask for while they are made finds
    // the page building, not a second call.
    const Build build = std::move(m_build);
    m_build = nullptr;
    QWidget *content = build(this);
    static_cast<QStackedLayout *>(layout())->addWidget(content);
    m_content = content;
    placeInTabOrder();
    if (isVisible())
        content->show();
    return m_content;
}

void LazyPage::showEvent(QShowEvent *event)
{
    content();
    QWidget::showEvent(event);
}

// A widget made later than its neighbours comes last in the window's focus
// chain; the controls are moved to just after the page, where they would
// have been had they been made with it. Only the widgets that the Tab key
// stops at count (those taking focus by Tab, without a focus proxy), and the
// chain keeps their order.
void LazyPage::placeInTabOrder()
{
    QList<QWidget *> stops;
    for (QWidget *w = m_content; m_content->isAncestorOf(w) || w == m_content; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
            stops << w;
        if (w->nextInFocusChain() == m_content)
            break;
    }
    if (stops.isEmpty())
        return;
    // setTabOrder() links widgets that take focus only: the page takes it for
    // as long as the controls are linked after it.
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    QWidget *previous = this;
    for (QWidget *stop : std::as_const(stops)) {
        setTabOrder(previous, stop);
        previous = stop;
    }
    setFocusPolicy(policy);
}

} // namespace wf
