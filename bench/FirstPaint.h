#pragma once

// Ends a start-up benchmark once its window has been painted for the first
// time: both start-up programs stop at the same moment, with the same call.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace wfbench {

// Watches `window` for its first paint event. The top-level window is
// painted first, and its children are painted in the same pass, before
// control returns to the event loop; the queued call therefore runs after
// the whole first frame. It runs `check` (which gives the exit status) and
// ends the process there with std::_Exit: what is timed is the way to the
// first frame, not the tearing down of what was built (for the Wrenfold
// window, freeing thousands of items), and no close handler runs.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(
        QWidget &window, std::function<int()> check = [] { return 0; })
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
                this,
                [this] {
                    if (const char *fd = std::getenv("WF_BENCH_PAINT_FD")) {
                        const char painted = 'p';
                        if (::write(std::atoi(fd), &painted, 1) != 1)
                            std::_Exit(3);
                    }
                    const int status = m_check();
                    std::fflush(nullptr);
                    std::_Exit(status);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<int()> m_check;
    bool m_painted = false;
};

} // namespace wfbench
