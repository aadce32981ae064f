#pragma once

#include "model/Error.h"

#include <QString>

#include <functional>

// The message of the wf::Error that `action` throws; empty when it throws none.
inline QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const wf::Error &e) {
        return e.message();
    }
    return QString();
}
