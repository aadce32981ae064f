/*
 * Loads a whole file into a pugixml document and rejects unreadable or malformed files with an
 * error that gives the line and column. The byte-order mark or the declaration decides whether
 * element texts are decoded as UTF-8 or as Windows-1252. An element's text is gathered only from
 * its direct text and CDATA children. Only plain text that contains an ampersand goes through
 * resolve(), which turns entities and numeric references into characters.
 */
#include "model/XmlReader.h"

#include "base/Error.h"
#include "base/RegularFile.h"
#include "base/Windows1252.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>

namespace wf {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

struct Entity
{
    QStringView name;
    QChar character;
};

// An entry matches only the exact body between "&" and ";", so "&AMP;" is left unresolved.
constexpr Entity kEntities[] = {
    {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"apos", u'\''}, {u"quot", u'"'},
};

// The longest reference body worth looking at: "#x10FFFF" or "#1114111".
constexpr qsizetype kLongestReference = 8;

// The value of an ASCII digit in the given base, or -1.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    // A letter beyond the base gives -1: for 'a' in decimal, 10 is not below 10.
    return digit < base ? digit : -1;
}

// The value of a character reference body ("#233", "#xE9"), or nothing when
// the body is not one or its value is no Unicode character.
std::optional<char32_t> referenceValue(QStringView body)
{
    if (body.size() < 2 || body[0] != u'#')
        return std::nullopt;
    // Only a lower-case x marks hex. In "#X41", 'X' reaches digitValue as a decimal digit and is
    // refused.
    const bool hex = body[1] == u'x';
    const QStringView digits = body.mid(hex ? 2 : 1);
    if (digits.isEmpty())
        return std::nullopt;
    const int base = hex ? 16 : 10;
    char32_t value = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
        // The value is checked after every digit, so a long run of digits is refused before
        // char32_t could overflow; "#1114112" fails at its last digit.
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    // Zero and surrogate values are no characters, so "&#0;" and "&#xD800;" stay as written.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

QString resolve(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'&') {
            // The run up to the next ampersand, as it is.
            qsizetype next = text.indexOf(u'&', i);
            if (next < 0)
                next = text.size();
            out += text.sliced(i, next - i);
            i = next;
            continue;
        }
        // Only a semicolon close enough can end a reference.
        const QStringView window = text.sliced(i + 1, std::min(text.size() - i - 1, kLongestReference + 1));
        const qsizetype found = window.indexOf(u';');
        const qsizetype semicolon = found < 0 ? -1 : i + 1 + found;
        if (semicolon < 0) {
            out += c;
            ++i;
            continue;
        }
        const QStringView body = text.sliced(i + 1, semicolon - i - 1);
        QString replacement;
        if (const auto value = referenceValue(body)) {
            // QChar::fromUcs4, not QString::fromUcs4: the latter takes U+FEFF
            // (and U+FFFE) for a byte-order mark and drops it.
            if (*value >= 256)
                replacement = QStringView(QChar::fromUcs4(*value)).toString();
            else
                replacement = fromWindows1252(QByteArray(1, static_cast<char>(*value)));
        } else {
            for (const Entity &e : kEntities) {
                if (body == e.name)
                    replacement = e.character;
            }
        }
        // An unknown name or a bad number copies the ampersand alone and scans on from the next
        // character. Traced through the loop, "&&amp;" gives "&&" and "&foo;" stays unchanged.
        if (replacement.isEmpty()) {
            out += c;
            ++i;
        } else {
            out += replacement;
            i = semicolon + 1;
        }
    }
    return out;
}

std::pair<int, int> lineAndColumn(const QByteArray &bytes, qsizetype offset)
{
    const QByteArrayView before = QByteArrayView(bytes).first(std::clamp<qsizetype>(offset, 0, bytes.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return {static_cast<int>(before.count('\n')) + 1, static_cast<int>(before.size() - lineStart) + 1};
}

} // namespace

XmlReader::XmlReader(const QString &path)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file;
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot open the file \"%1\": %2").arg(shownPath, problem));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file \"%1\": %2").arg(shownPath, file.errorString()));

    const pugi::xml_parse_result result =
        m_document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), kParseFlags, pugi::encoding_utf8);
    QString problem;
    qsizetype offset = result.offset;
    if (!result) {
        problem = QString::fromUtf8(result.description());
    } else {
        int roots = 0;
        for (pugi::xml_node node = m_document.first_child(); node; node = node.next_sibling()) {
            // The loop keeps going, but only the second root element sets the problem and the
            // offset, so the error points at that one and not at any later one.
            if (node.type() == pugi::node_element && ++roots == 2) {
                problem = QStringLiteral("More than one root element");
                offset = node.offset_debug();
            }
        }
    }
    if (!problem.isEmpty()) {
        const auto [line, column] = lineAndColumn(bytes, offset);
        throw Error(QStringLiteral("The file \"%1\" is not a well-formed XML document: %2 (line %3, column %4)")
                        .arg(shownPath, problem)
                        .arg(line)
                        .arg(column));
    }

    m_utf8 = isUtf8Document(m_document, bytes);
}

bool XmlReader::isUtf8Document(const pugi::xml_document &document, QByteArrayView bytes)
{
    const pugi::xml_node declaration = document.first_child();
    // Only a declaration that is the first node counts. Without one, the encoding is empty and
    // only the mark can make the text UTF-8.
    const char *encoding =
        declaration.type() == pugi::node_declaration ? declaration.attribute("encoding").value() : "";
    // Both spellings match without regard to letter case; any other encoding name means
    // Windows-1252.
    return bytes.startsWith(kUtf8Bom) || qstricmp(encoding, "utf-8") == 0 || qstricmp(encoding, "utf8") == 0;
}

bool XmlReader::hasName(pugi::xml_node element, const char *name)
{
    return std::strcmp(element.name(), name) == 0;
}

pugi::xml_node XmlReader::findChild(pugi::xml_node parent, const char *name)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        // The first matching element wins, so a second child of the same name is never read.
        if (child.type() == pugi::node_element && qstricmp(child.name(), name) == 0)
            return child;
    }
    return {};
}

QString XmlReader::textOf(pugi::xml_node element, bool utf8)
{
    QString out;
    appendTextOf(out, element, utf8);
    return out;
}

void XmlReader::appendTextOf(QString &out, pugi::xml_node element, bool utf8)
{
    const auto decoded = [utf8](const char *bytes) {
        return utf8 ? QString::fromUtf8(bytes) : fromWindows1252(QByteArrayView(bytes));
    };
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const bool pcdata = child.type() == pugi::node_pcdata;
        // Comments and nested elements are skipped, so text inside a child element is no part of
        // this element's text.
        if (!pcdata && child.type() != pugi::node_cdata)
            continue;
        const char *bytes = child.value();
        // References are resolved only in plain text and only after decoding, so an "&amp;" in a
        // CDATA section stays as written.
        if (pcdata && std::strchr(bytes, '&'))
            out += resolveReferences(decoded(bytes));
        else if (utf8)
            out += QString::fromUtf8(bytes);
        else
            appendWindows1252(out, QByteArrayView(bytes));
    }
}

QString XmlReader::resolveReferences(QStringView text)
{
    return resolve(text);
}

} // namespace wf
