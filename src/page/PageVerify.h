#pragma once

#include "page/PageLines.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace wf {

// The lines strictly between the marker lines of a page (as pageOf() makes
// it), found as Change File finds them (the last line holding each marker
// counts); nothing when the page lacks the start marker or has no end marker
// below it.
std::optional<QStringList> listBetweenMarkers(const PageLines &page, const QString &startTag, const QString &endTag);

// Compares the list of the page that was sent with the list of the page a
// web server serves. Returns an empty text when the lists are the same, else
// the first difference in words, for example: line 3 of the list is
// "<li>Old</li>" where "<li>New</li>" was sent.
QString listDifference(const PageLines &sentPage, const PageLines &servedPage, const QString &startTag,
                       const QString &endTag);

} // namespace wf
