/*
 * Chooses how the generated list is encoded for a page and appends its text in that encoding.
 * listEncodingOf() looks for a charset in the page's <meta> tags through declaredCharset() and
 * charsetOfMeta(), matching letter case aside, and maps the names it knows to an encoding.
 * appendEncoded() then writes each line, turning any character the chosen charset cannot hold into
 * a decimal reference.
 */
#include "page/PageCharset.h"

#include "base/Windows1252.h"

#include <QStringEncoder>
#include <QStringList>

#include <algorithm>

namespace wf {

namespace {

// How far a declared charset is looked for when no "</head" comes earlier.
constexpr qsizetype kHeadScan = 64 * 1024;

char lowered(char c)
{
    // Only ASCII letters change, so bytes of multibyte UTF-8 sequences pass through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `needle` (lower case) stands in `text` from `from` on, letter case
// aside; -1 when nowhere.
qsizetype findNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from = 0)
{
    // Only the text's side is lowered, so the needle must be given in lower case.
    const auto found = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return lowered(a) == b; });
    return found == text.end() ? -1 : found - text.begin();
}

// The charset a <meta> tag names, lower case; empty when it names none.
QByteArray charsetOfMeta(QByteArrayView tag)
{
    const qsizetype at = findNoCase(tag, "charset");
    if (at < 0)
        return {};
    // Past the seven letters of "charset"; for `charset = "UTF-8">` the spaces, the '=' and the
    // quote are skipped and "utf-8" is collected up to the closing quote.
    qsizetype i = at + 7;
    const auto skipSpaces = [&] {
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
            ++i;
    };
    skipSpaces();
    // Only the first "charset" in the tag is tried; one not followed by '=' names nothing.
    if (i >= tag.size() || tag[i] != '=')
        return {};
    ++i;
    skipSpaces();
    while (i < tag.size() && (tag[i] == '"' || tag[i] == '\''))
        ++i;
    QByteArray name;
    for (; i < tag.size(); ++i) {
        const char c = tag[i];
        if (c == '"' || c == '\'' || c == ';' || c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' ||
            c == '\n')
            break;
        name += lowered(c);
    }
    return name;
}

// The charset the page's head declares, lower case; empty when none.
QByteArray declaredCharset(QByteArrayView page)
{
    QByteArrayView head = page.first(std::min(page.size(), kHeadScan));
    if (const qsizetype end = findNoCase(head, "</head"); end >= 0)
        head = head.first(end);
    // The search goes on past the five bytes of "<meta", so the same tag is not found twice; the
    // first tag that names a charset wins.
    for (qsizetype at = findNoCase(head, "<meta"); at >= 0; at = findNoCase(head, "<meta", at + 5)) {
        const qsizetype close = head.indexOf('>', at);
        // An unclosed tag runs to the end of the scanned head.
        const QByteArrayView tag = head.sliced(at, (close < 0 ? head.size() : close) - at);
        if (const QByteArray name = charsetOfMeta(tag); !name.isEmpty())
            return name;
    }
    return {};
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters up to `highest` as their byte (save the C1 controls, which
// ISO-8859-1 holds but a browser reads as Windows-1252); every other one as
// a reference.
void appendWithReferences(QByteArray &bytes, QStringView text, char32_t highest)
{
    // As UCS-4, so a character outside the BMP becomes one reference: U+1F600 gives "&#128512;"
    // rather than two surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        // With highest 0xFF, "é" (0xE9) goes out as the byte 0xE9; with 0x7F it becomes "&#233;".
        if (c < 0x80 || (c >= 0xA0 && c <= highest))
            bytes += static_cast<char>(c);
        else
            bytes += "&#" + QByteArray::number(static_cast<uint>(c)) + ';';
    }
}

} // namespace

ListEncoding listEncodingOf(QByteArrayView page, bool validUtf8)
{
    const QByteArray charset = declaredCharset(page);
    if (charset.isEmpty()) {
        if (isAscii(page))
            return ListEncoding::Ascii;
        // With no declaration, `validUtf8` from the caller decides between UTF-8 and Windows-1252.
        return validUtf8 ? ListEncoding::Utf8 : ListEncoding::Windows1252;
    }
    static const QList<QByteArray> utf8 = {"utf-8", "utf8", "unicode-1-1-utf-8"};
    static const QList<QByteArray> windows1252 = {"windows-1252", "cp1252", "x-cp1252"};
    static const QList<QByteArray> latin1 = {"iso-8859-1",      "iso8859-1",  "iso88591", "iso_8859-1",
                                             "iso_8859-1:1987", "iso-ir-100", "latin1",   "l1",
                                             "csisolatin1",     "ibm819",     "cp819"};
    if (utf8.contains(charset))
        return ListEncoding::Utf8;
    if (windows1252.contains(charset))
        return ListEncoding::Windows1252;
    if (latin1.contains(charset))
        return ListEncoding::Latin1;
    // A charset name not in these lists gets ASCII with references.
    return ListEncoding::Ascii;
}

void appendEncoded(QByteArray &bytes, QStringView text, ListEncoding encoding)
{
    switch (encoding) {
    case ListEncoding::Utf8: {
        // Straight into the buffer, without a QByteArray per line.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype start = bytes.size();
        // requiredSpace() is an upper bound; the array is shrunk to the end appendToBuffer()
        // returns.
        bytes.resize(start + encoder.requiredSpace(text.size()));
        bytes.resize(encoder.appendToBuffer(bytes.data() + start, text) - bytes.constData());
        break;
    }
    case ListEncoding::Windows1252:
        appendToWindows1252(bytes, text);
        break;
    case ListEncoding::Latin1:
        appendWithReferences(bytes, text, 0xFF);
        break;
    case ListEncoding::Ascii:
        appendWithReferences(bytes, text, 0x7F);
        break;
    }
}

} // namespace wf
