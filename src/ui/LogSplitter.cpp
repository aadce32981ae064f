#include "ui/LogSplitter.h"

namespace wf {

LogSplitter::LogSplitter(QWidget *logPanel, QWidget *rest, QWidget *parent) : QSplitter(Qt::Horizontal, parent)
{
    addWidget(logPanel);
    addWidget(rest);
    setChildrenCollapsible(false);
    // Growing the window widens the rest, not the list.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // The rest's share is only a starting figure: the splitter gives it
    // whatever the tab holds beside the panel.
    setSizes({kLogPanelWidth, 10 * kLogPanelWidth});
}

void LogSplitter::setLogPanelWidth(int width)
{
    if (width <= 0)
        return;
    // Before the first layout the splitter has no width of its own yet: the
    // rest gets a starting figure, as in the constructor.
    const int rest =
        width + handleWidth() < this->width() ? this->width() - width - handleWidth() : 10 * kLogPanelWidth;
    setSizes({width, rest});
}

} // namespace wf
