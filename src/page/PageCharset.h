#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace wf {

// How the generated list is written into a page, so that a browser shows
// its characters as they were typed.
enum class ListEncoding {
    Utf8,        // as UTF-8
    Windows1252, // as Windows-1252, a character reference for what it cannot hold
    Latin1,      // as ISO-8859-1, a character reference for what it cannot hold
    Ascii,       // every character outside ASCII as a character reference
};

// The list's encoding for a page, from the charset its head declares: a
// <meta charset="..."> or a <meta http-equiv="Content-Type"
// content="text/html; charset=..."> before "</head>" (or in the first 64 KiB
// when the page has no end of head there). UTF-8, Windows-1252 and
// ISO-8859-1 (with their common other names) are written as such; a charset
// of any other name gets ASCII with references, which every charset that
// keeps ASCII reads right. A page that declares none: ASCII with references
// when the page is pure ASCII (the browser then guesses, and references
// need no guess), else UTF-8 when its bytes are valid UTF-8, else
// Windows-1252.
ListEncoding listEncodingOf(QByteArrayView page, bool validUtf8);

// Appends `text` in `encoding`. A character reference is decimal ("&#233;").
void appendEncoded(QByteArray &bytes, QStringView text, ListEncoding encoding);

} // namespace wf
