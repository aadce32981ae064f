#pragma once

#include <QSplitter>

namespace wf {

// A tab's status panel on the left and the rest of the tab on the right,
// with a handle between them by which the list can be widened. The panel
// starts 220 pixels wide, as the list always was; it keeps the width it was
// given while the window grows or shrinks, the rest taking the difference.
// Neither side can be pushed out of sight.
class LogSplitter : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int kLogPanelWidth = 220;

    LogSplitter(QWidget *logPanel, QWidget *rest, QWidget *parent = nullptr);

    // The status panel's width.
    int logPanelWidth() const { return sizes().value(0); }
    // Gives the status panel `width` pixels (as far as the tab allows); the
    // rest takes what remains. 0 or less leaves the panel as it is.
    void setLogPanelWidth(int width);
    // Calls `store` with the panel's width each time the user moves the
    // handle (not when the window resizes or setLogPanelWidth() runs).
    template<typename Store>
    void onMovedByUser(QObject *context, Store store)
    {
        connect(this, &QSplitter::splitterMoved, context, [this, store] { store(logPanelWidth()); });
    }
};

} // namespace wf
