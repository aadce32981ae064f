#include "page/PageLines.h"

#include "base/FindBytes.h"
#include "base/Windows1252.h"
#include "page/PageCharset.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace wf {

namespace {

// Decodes lines of one page. A byte order mark stays in the text as its
// character, so that a page written back from the lines keeps it.
class LineDecoder
{
public:
    explicit LineDecoder(bool utf8) : m_utf8(utf8) {}
    QString operator()(QByteArrayView line) { return m_utf8 ? m_decoder.decode(line) : fromWindows1252(line); }

private:
    bool m_utf8;
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

bool hasBreak(QStringView text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

} // namespace

PageLines::PageLines(QByteArray bytes, bool utf8) : m_bytes(std::move(bytes)), m_utf8(utf8)
{
    splitFrom(0, m_bytes.size());
}

PageLines PageLines::window(QByteArray bytes, bool utf8, qsizetype from, qsizetype to)
{
    PageLines lines;
    lines.m_bytes = std::move(bytes);
    lines.m_utf8 = utf8;
    lines.splitFrom(from, to);
    return lines;
}

PageLines PageLines::fromTexts(const QStringList &lines)
{
    PageLines page;
    for (const QString &line : lines)
        page.appendText(line);
    return page;
}

QByteArrayView PageLines::line(qsizetype i) const
{
    const Span &span = m_lines.at(i);
    return QByteArrayView(m_bytes.constData() + span.start, span.length);
}

QString PageLines::text(qsizetype i) const
{
    return LineDecoder(m_utf8)(line(i));
}

QStringList PageLines::texts(qsizetype from, qsizetype to) const
{
    if (to < 0)
        to = size();
    QStringList result;
    result.reserve(to - from);
    LineDecoder decode(m_utf8);
    for (qsizetype i = from; i < to; ++i)
        result.append(decode(line(i)));
    return result;
}

QList<qsizetype> PageLines::linesHolding(QByteArrayView needle) const
{
    // The needle is looked for in the whole page at once, which is much
    // faster than line by line; after a find the search goes on at the next
    // line.
    QList<qsizetype> found;
    if (needle.isEmpty() || m_lines.isEmpty())
        return found;
    const auto find = [&](qsizetype from) { return findBytes(m_bytes, needle, from); };
    for (qsizetype at = find(0); at >= 0;) {
        const auto line = std::upper_bound(m_lines.cbegin(), m_lines.cend(), at,
                                           [](qsizetype pos, const Span &span) { return pos < span.start; }) -
                          1;
        if (at + needle.size() <= line->start + line->length) {
            found.append(line - m_lines.cbegin());
            at = line + 1 == m_lines.cend() ? -1 : find((line + 1)->start);
        } else {
            at = find(at + 1);
        }
    }
    return found;
}

void PageLines::reserve(qsizetype bytes, qsizetype lines)
{
    m_bytes.reserve(bytes);
    m_lines.reserve(lines);
}

void PageLines::appendLine(QByteArrayView line)
{
    m_lines.append({m_bytes.size(), line.size()});
    m_bytes.append(line);
    m_bytes.append("\r\n", 2);
}

void PageLines::appendText(QStringView line)
{
    const qsizetype start = m_bytes.size();
    appendEncoded(m_bytes, line, m_utf8 ? ListEncoding::Utf8 : ListEncoding::Windows1252);
    m_bytes.append("\r\n", 2);
    if (hasBreak(line))
        splitFrom(start, m_bytes.size());
    else
        m_lines.append({start, m_bytes.size() - 2 - start});
}

void PageLines::splitFrom(qsizetype from, qsizetype to)
{
    // The next CR and the next LF are each found with memchr, which is much
    // faster than looking at every byte on a page of many megabytes.
    const char *data = m_bytes.constData();
    const qsizetype size = to;
    const auto next = [&](char c, qsizetype at) {
        if (at >= size)
            return size;
        const void *found = std::memchr(data + at, c, static_cast<std::size_t>(size - at));
        return found ? static_cast<const char *>(found) - data : size;
    };
    qsizetype start = from;
    qsizetype cr = next('\r', start);
    qsizetype lf = next('\n', start);
    for (qsizetype at = std::min(cr, lf); at < size; at = std::min(cr, lf)) {
        m_lines.append({start, at - start});
        start = at == cr && lf == at + 1 ? at + 2 : at + 1;
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
    }
    if (start < size)
        m_lines.append({start, size - start});
}

} // namespace wf
