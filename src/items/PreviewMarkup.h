#pragma once

#include <QString>

namespace wf {

// Turns the preview text of an item's notes into the small, safe piece of
// HTML that the notes preview shows.
//
// The preview renders only "<b>", "<i>" and "<u>" with their closing tags,
// "<br>" (also "<br />") as a line break, and "<font>" with its attributes
// "face", "size" and "color"; tag names and attribute names are matched
// without regard to letter case. Any other tag is left out (the text around
// and between tags still shows), any other attribute is dropped, and every
// character that is not part of a kept tag reaches the viewer as text: a
// "<" that does not open a tag shows as "<", and only well-formed character
// references ("&amp;", "&#233;") are passed on for the viewer to resolve.
// So the result never holds an image, a link, a style sheet or a script, and
// the viewer has nothing to fetch.
class PreviewMarkup
{
public:
    static QString toHtml(const QString &markup);
};

} // namespace wf
