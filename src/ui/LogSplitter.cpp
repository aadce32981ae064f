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

} // namespace wf
