#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <pugixml.hpp>

namespace wf {

// Reads one of Wrenfold's XML files: the reading side of XmlWriter, shared by
// the setup, items and application settings files.
//
// The file is parsed whole with pugixml, keeping each element's text exactly
// as it stands between its tags: no trimming (a text of three blanks stays
// three blanks), no change of line ends (a carriage return stays one), and no
// entity resolution by the parser, since text() resolves them itself. The
// bytes are Windows-1252, unless the file begins with a UTF-8 byte-order mark
// or declares the encoding UTF-8.
//
// The nodes handed out belong to the reader and live as long as it does.
// Not thread-safe.
class XmlReader
{
public:
    // The pugixml options of every reading: whitespace-only text is kept when
    // it is an element's only content, a CR stays a CR, entities are left to
    // resolveReferences(), and the bytes pass through unconverted. The
    // declaration is kept to learn the encoding.
    static constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_ws_pcdata_single | pugi::parse_declaration;

    // Reads and parses the file at `path`. Throws wf::Error naming the file
    // when it cannot be read (a symbolic link or a special file is not read:
    // see openRegularFile()) or is not a well-formed XML document (no root
    // element, more than one, an unclosed element, a wrong end tag, ...).
    explicit XmlReader(const QString &path);
    XmlReader(const XmlReader &) = delete;
    XmlReader &operator=(const XmlReader &) = delete;

    pugi::xml_node root() const { return m_document.document_element(); }

    // True when the element's name is exactly `name` (letter case counts).
    static bool hasName(pugi::xml_node element, const char *name);
    // The first child element whose name equals `name` without regard to
    // letter case; an empty node when there is none.
    static pugi::xml_node findChild(pugi::xml_node parent, const char *name);

    // The element's text: every character between its start tag and its end
    // tag, with the five entities and character references resolved
    // (resolveReferences); the content of a CDATA section is taken as it is.
    // An element in short form has empty text.
    QString text(pugi::xml_node element) const { return textOf(element, m_utf8); }
    // The same, for an element of a file whose bytes are UTF-8 (`utf8`) or
    // Windows-1252.
    static QString textOf(pugi::xml_node element, bool utf8);
    // The same, appended to `out`: a reader of many values can keep one
    // string for them all.
    static void appendTextOf(QString &out, pugi::xml_node element, bool utf8);
    bool isUtf8() const { return m_utf8; }
    // Whether the bytes of a parsed document are UTF-8: they begin with its
    // byte-order mark, or the declaration names UTF-8.
    static bool isUtf8Document(const pugi::xml_document &document, QByteArrayView bytes);

    // Resolves "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" and character
    // references ("&#233;", "&#xE9;"). A reference below 256 stands for the
    // Windows-1252 character of that byte, one of 256 and above for that
    // Unicode character, which is how the writer keeps what Windows-1252
    // cannot hold. Anything else after an ampersand is left as it is.
    static QString resolveReferences(QStringView text);

private:
    pugi::xml_document m_document;
    bool m_utf8 = false;
};

} // namespace wf
