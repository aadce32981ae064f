#pragma once

#include "base/ControlText.h"

#include <QStyledItemDelegate>

namespace wf {

// Shows the names of a server listing with their control characters as
// visible symbols (see visibleControls()); the names themselves stay as the
// server sent them.
class VisibleTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        return visibleControls(QStyledItemDelegate::displayText(value, locale));
    }
};

} // namespace wf
