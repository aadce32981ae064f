#pragma once

#include "model/Error.h"

#include <QString>

#include <functional>

// The message of the wf::Error that `f` throws, or an empty text when it
// throws none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const wf::Error &e) {
        return e.message();
    }
    return QString();
}
