#include "base/Error.h"

#include <new>

namespace wf {

QString messageOf(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->message();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("There is not enough memory for this step");
    // Another library's failure: its own words where they say something,
    // and never the name of its exception type.
    const QString detail = QString::fromLocal8Bit(e.what());
    if (detail.isEmpty() || detail.contains(QLatin1String("std::")))
        return QStringLiteral("An unexpected fault stopped this step");
    return QStringLiteral("An unexpected fault stopped this step: ") + detail;
}

} // namespace wf
