#pragma once

// Ends a start-up benchmark once its window has been painted for the first
// time: both start-up programs stop at the same moment, with the same call.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace wfbench {

// Watches `window` for its first paint event. The top-level window is
// painted first, and its children are painted in the same pass, before
// control returns to the event loop; the queued call therefore runs after
// the whole first frame. It runs `check` (which gives the exit status) and
// leaves the event loop with QCoreApplication::exit: unlike quit(), exit()
// closes no window, so no close handler runs.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget &window, std::function<int()> check = [] { return 0; })
        : m_check(std::move(check))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this, [this] { QCoreApplication::exit(m_check()); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<int()> m_check;
    bool m_painted = false;
};

} // namespace wfbench
