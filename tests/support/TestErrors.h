#pragma once

#include "base/Error.h"

#include <QString>
#include <QStringList>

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

// Whether `text` starts with one of the `|`-separated beginnings in
// `beginnings`: for a fault whose error depends on timing, such as a
// connection dropped while data is still being sent.
inline bool startsWithOneOf(const QString &text, const QString &beginnings)
{
    for (const QString &beginning : beginnings.split(QLatin1Char('|'))) {
        if (text.startsWith(beginning))
            return true;
    }
    return false;
}

// Whether `text` holds one of the `|`-separated parts in `parts`: for the
// code of a failure ("[FTP error 28: Timeout was reached") after its words.
inline bool containsOneOf(const QString &text, const QString &parts)
{
    for (const QString &part : parts.split(QLatin1Char('|'))) {
        if (text.contains(part))
            return true;
    }
    return false;
}
