#include "model/XmlRootChildren.h"

#include "base/RegularFile.h"
#include "model/XmlReader.h"

#include <QByteArray>
#include <QFile>

#include <cstring>
#include <exception>

namespace wf {

namespace {

// Batches are parts of the root's content, parsed as fragments. A fragment
// would take a declaration, which the root's content refuses: the scanner
// refuses it instead.
constexpr unsigned kBatchFlags = (XmlReader::kParseFlags & ~pugi::parse_declaration) | pugi::parse_fragment;

// The markup of an XML file, token by token: just enough to find where the
// root's children begin and end. Whether the tokens are well-formed is left
// to pugixml.
enum class Token {
    Incomplete, // more bytes are needed
    Refused,    // not taken batch by batch: the whole file is read instead
    Text,
    Other,       // a comment, a CDATA section or a processing instruction
    Declaration, // the XML declaration
    StartTag,
    EmptyTag,
    EndTag,
};

struct Scanned
{
    Token kind;
    qsizetype end = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

Scanned until(QByteArrayView bytes, qsizetype from, QByteArrayView close, Token kind)
{
    const qsizetype at = bytes.indexOf(close, from);
    return at < 0 ? Scanned{Token::Incomplete} : Scanned{kind, at + close.size()};
}

// The first `c` in bytes [from, size), or -1.
qsizetype find(QByteArrayView bytes, char c, qsizetype from)
{
    const void *at = std::memchr(bytes.data() + from, c, static_cast<std::size_t>(bytes.size() - from));
    return at ? static_cast<const char *>(at) - bytes.data() : -1;
}

// The token at `at`. A text runs to the next "<" or to the end of the bytes.
Scanned scan(QByteArrayView bytes, qsizetype at)
{
    const qsizetype size = bytes.size();
    if (bytes[at] != '<') {
        const qsizetype lt = find(bytes, '<', at);
        return {Token::Text, lt < 0 ? size : lt};
    }
    if (at + 1 >= size)
        return {Token::Incomplete};
    switch (bytes[at + 1]) {
    case '!': {
        const QByteArrayView rest = bytes.sliced(at);
        for (const QByteArrayView open : {QByteArrayView("<!--"), QByteArrayView("<![CDATA[")}) {
            if (rest.startsWith(open))
                return until(bytes, at + open.size(), open.size() == 4 ? "-->" : "]]>", Token::Other);
            if (open.startsWith(rest))
                return {Token::Incomplete};
        }
        return {Token::Refused}; // a document type declaration
    }
    case '?': {
        const Scanned pi = until(bytes, at + 2, "?>", Token::Other);
        if (pi.kind == Token::Incomplete)
            return pi;
        qsizetype nameEnd = at + 2;
        while (nameEnd < pi.end && !isBlank(bytes[nameEnd]) && bytes[nameEnd] != '?')
            ++nameEnd;
        const bool declaration = nameEnd - at - 2 == 3 && qstrnicmp(bytes.data() + at + 2, "xml", 3) == 0;
        return {declaration ? Token::Declaration : Token::Other, pi.end};
    }
    case '/': {
        const qsizetype gt = find(bytes, '>', at + 2);
        return gt < 0 ? Scanned{Token::Incomplete} : Scanned{Token::EndTag, gt + 1};
    }
    default:
        break;
    }
    // A start tag without attributes, as in nearly every file of ours, ends
    // at its first ">"; only a quote before it needs a closer look.
    const qsizetype gt = find(bytes, '>', at + 1);
    if (gt < 0)
        return {Token::Incomplete};
    const QByteArrayView tag = bytes.sliced(at, gt - at);
    if (!tag.contains('"') && !tag.contains('\''))
        return {bytes[gt - 1] == '/' ? Token::EmptyTag : Token::StartTag, gt + 1};
    char quote = 0;
    for (qsizetype i = at + 1; i < size; ++i) {
        const char c = bytes[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return {bytes[i - 1] == '/' ? Token::EmptyTag : Token::StartTag, i + 1};
        }
    }
    return {Token::Incomplete};
}

// The bytes of the file read so far and not yet parsed.
class Window
{
public:
    Window(QFile &file, qint64 readBytes) : m_file(file), m_readBytes(readBytes) {}

    QByteArray bytes;

    // Reads on; false at the end of the file or when it cannot be read.
    bool more()
    {
        const qsizetype had = bytes.size();
        bytes.resize(had + m_readBytes);
        const qint64 n = m_file.read(bytes.data() + had, m_readBytes);
        bytes.resize(had + std::max<qint64>(n, 0));
        return n > 0;
    }

private:
    QFile &m_file;
    qint64 m_readBytes;
};

} // namespace

void XmlRootChildren::appendText(QString &out, pugi::xml_node element) const
{
    XmlReader::appendTextOf(out, element, m_utf8);
}

void XmlRootChildren::forEach(const std::function<void(pugi::xml_node)> &visit, const std::function<void()> &restart)
{
    bool visited = false;
    if (readInBatches(visit, visited))
        return;
    // Throws the error of a malformed file; reads a well-formed one whole.
    const XmlReader whole(m_path);
    if (visited)
        restart();
    m_utf8 = whole.isUtf8();
    for (pugi::xml_node child = whole.root().first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            visit(child);
    }
}

// False when the file is to be read whole: it cannot be read, is not
// well-formed, or holds what is not taken batch by batch.
bool XmlRootChildren::readInBatches(const std::function<void(pugi::xml_node)> &visit, bool &visited)
{
    QFile file;
    if (!openRegularFile(file, m_path).isEmpty())
        return false;
    Window window(file, m_readBytes);
    QByteArray &bytes = window.bytes;
    // The next token, reading on as far as it needs.
    const auto next = [&](qsizetype at) {
        for (;;) {
            if (at < bytes.size()) {
                const Scanned token = scan(bytes, at);
                if (token.kind != Token::Incomplete)
                    return token;
            }
            if (!window.more())
                return Scanned{Token::Incomplete};
        }
    };

    // Up to the root's start tag: blanks, the declaration, comments.
    qsizetype at = 0;
    if (!window.more())
        return false;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        at = 3;
    Scanned token;
    for (;;) {
        while (at < bytes.size() && isBlank(bytes[at]))
            ++at;
        token = next(at);
        if (token.kind != Token::Other && token.kind != Token::Declaration)
            break;
        at = token.end;
    }
    // An empty root has no children worth reading in batches.
    if (token.kind != Token::StartTag)
        return false;
    const QByteArray head = bytes.first(token.end);
    qsizetype nameEnd = at + 1;
    while (nameEnd < token.end && !isBlank(bytes[nameEnd]) && bytes[nameEnd] != '>' && bytes[nameEnd] != '/')
        ++nameEnd;
    const QByteArray rootName = bytes.sliced(at + 1, nameEnd - at - 1);
    {
        // The start as a document of its own tells the encoding.
        const QByteArray start = head + "</" + rootName + '>';
        pugi::xml_document document;
        if (!document.load_buffer(start.constData(), size_t(start.size()), XmlReader::kParseFlags, pugi::encoding_utf8))
            return false;
        m_utf8 = XmlReader::isUtf8Document(document, start);
    }

    // The root's content, a batch at a time; each batch ends after a child.
    std::exception_ptr visitError;
    const auto parseBatch = [&](qsizetype end) {
        pugi::xml_document batch;
        if (!batch.load_buffer(bytes.constData(), size_t(end), kBatchFlags, pugi::encoding_utf8))
            return false;
        for (pugi::xml_node child = batch.first_child(); child && !visitError; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            try {
                visited = true;
                visit(child);
            } catch (...) {
                // Held until the rest of the file is known to be well-formed.
                visitError = std::current_exception();
            }
        }
        bytes.remove(0, end);
        return true;
    };
    bytes.remove(0, token.end);
    at = 0;
    int depth = 1;
    for (;;) {
        token = next(at);
        switch (token.kind) {
        case Token::Incomplete:
        case Token::Refused:
        case Token::Declaration: // refused inside the root, as the whole document would
            return false;
        case Token::StartTag:
            ++depth;
            break;
        case Token::EndTag:
            --depth;
            break;
        case Token::Text:
        case Token::Other:
        case Token::EmptyTag:
            break;
        }
        if (depth == 0)
            break;
        at = token.end;
        if (depth == 1 && token.kind != Token::Text && at >= m_batchBytes) {
            if (!parseBatch(at))
                return false;
            at = 0;
        }
    }
    if (!parseBatch(at))
        return false;

    // The root's end tag and whatever follows it, after the start: one root,
    // correctly closed, and nothing but comments and blanks after it.
    while (window.more()) {
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    const QByteArray frame = head + bytes;
    pugi::xml_document document;
    if (!document.load_buffer(frame.constData(), size_t(frame.size()), XmlReader::kParseFlags, pugi::encoding_utf8))
        return false;
    int roots = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        roots += node.type() == pugi::node_element;
    if (roots != 1)
        return false;
    if (visitError)
        std::rethrow_exception(visitError);
    return true;
}

} // namespace wf
