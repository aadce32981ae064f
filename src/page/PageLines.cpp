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

void expandTabs(QString &text)
{
    if (text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), QStringLiteral("    "));
}

// The most bytes of a line decoded at a time: a line of many megabytes, as
// a minified page has, is written in pieces instead of as one string twice
// its size.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

// Writes `prefix`, the text of `line` and a line feed to `sink`.
void writeText(QByteArrayView line, bool utf8, bool tabs, QChar prefix, const TextSink &sink)
{
    if (line.size() <= kPieceBytes) {
        QString text = LineDecoder(utf8)(line);
        if (tabs)
            expandTabs(text);
        sink(prefix + text + QLatin1Char('\n'));
        return;
    }
    sink(QStringView(&prefix, 1));
    // Not stateless: a sequence that a piece's end cuts off is completed by
    // the next piece.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    for (qsizetype at = 0; at < line.size(); at += kPieceBytes) {
        const QByteArrayView piece = line.sliced(at, std::min(kPieceBytes, line.size() - at));
        QString text = utf8 ? QString(decoder.decode(piece)) : fromWindows1252(piece);
        if (tabs)
            expandTabs(text);
        sink(text);
    }
    sink(u"\n");
}

} // namespace

bool sameWithTabsExpanded(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return true;
    // Byte by byte, a tab standing for the four spaces still to come.
    qsizetype i = 0;
    qsizetype j = 0;
    int spacesA = 0;
    int spacesB = 0;
    for (;;) {
        if (spacesA == 0 && i < a.size() && a[i] == '\t') {
            spacesA = 4;
            ++i;
        }
        if (spacesB == 0 && j < b.size() && b[j] == '\t') {
            spacesB = 4;
            ++j;
        }
        const bool endA = spacesA == 0 && i == a.size();
        const bool endB = spacesB == 0 && j == b.size();
        if (endA || endB)
            return endA && endB;
        if ((spacesA ? ' ' : a[i]) != (spacesB ? ' ' : b[j]))
            return false;
        if (spacesA)
            --spacesA;
        else
            ++i;
        if (spacesB)
            --spacesB;
        else
            ++j;
    }
}

PageLines::PageLines(QByteArray bytes, bool utf8) : m_bytes(std::move(bytes)), m_utf8(utf8)
{
    splitFrom(0, m_bytes.size());
}

PageLines PageLines::window(QByteArray bytes, bool utf8, qsizetype from, qsizetype to)
{
    PageLines lines;
    lines.m_bytes = std::move(bytes);
    lines.m_utf8 = utf8;
    lines.m_tabs = QByteArrayView(lines.m_bytes).sliced(from, to - from).contains('\t');
    lines.splitFrom(from, to);
    return lines;
}

PageLines PageLines::windowWithoutTable(QByteArray bytes, bool utf8, qsizetype from, qsizetype to, qsizetype lines)
{
    PageLines window;
    window.m_bytes = std::move(bytes);
    window.m_utf8 = utf8;
    window.m_tabs = QByteArrayView(window.m_bytes).sliced(from, to - from).contains('\t');
    window.m_table = false;
    window.m_from = from;
    window.m_to = to;
    window.m_count = lines;
    return window;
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

bool PageLines::sameLine(qsizetype i, const PageLines &other, qsizetype j) const
{
    if (m_tabs || other.m_tabs)
        return sameWithTabsExpanded(line(i), other.line(j));
    return line(i) == other.line(j);
}

QString PageLines::text(qsizetype i) const
{
    QString text = LineDecoder(m_utf8)(line(i));
    if (m_tabs)
        expandTabs(text);
    return text;
}

QStringList PageLines::texts(qsizetype from, qsizetype to) const
{
    if (to < 0)
        to = size();
    QStringList result;
    result.reserve(to - from);
    LineDecoder decode(m_utf8);
    for (qsizetype i = from; i < to; ++i) {
        result.append(decode(line(i)));
        if (m_tabs)
            expandTabs(result.last());
    }
    return result;
}

bool PageLines::walk(qsizetype from, qsizetype to, const std::function<bool(QByteArrayView)> &visit) const
{
    if (m_table) {
        for (qsizetype i = from; i < to; ++i) {
            if (!visit(line(i)))
                return false;
        }
        return true;
    }
    for (LineWalk line(QByteArrayView(m_bytes).sliced(m_from, m_to - m_from)); !line.atEnd() && line.line() < to;
         line.advance()) {
        if (line.line() >= from && !visit(line.text()))
            return false;
    }
    return true;
}

void PageLines::writeTexts(qsizetype from, qsizetype to, QChar prefix, const TextSink &sink) const
{
    walk(from, to, [&](QByteArrayView line) {
        writeText(line, m_utf8, m_tabs, prefix, sink);
        return true;
    });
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
    Q_ASSERT(m_table);
    m_lines.append({m_bytes.size(), line.size()});
    m_bytes.append(line);
    m_bytes.append("\r\n", 2);
}

void PageLines::appendText(QStringView line)
{
    Q_ASSERT(m_table);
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
