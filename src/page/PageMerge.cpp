#include "page/PageMerge.h"

#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Error.h"
#include "model/SaveFile.h"
#include "model/SetupDefaults.h"
#include "model/Windows1252.h"
#include "page/LinkList.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QByteArrayMatcher>
#include <QUtf8StringView>

#include <algorithm>
#include <iterator>

#include <cstring>

namespace wf {

namespace {

const QString kTabSpaces = QStringLiteral("    ");

// The page's bytes, or wf::Error when they cannot be read.
QByteArray readPage(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
    return bytes;
}

// Decodes the lines of a page: UTF-8 (a byte order mark at the start of a
// line stays, as its character) or Windows-1252.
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

// A marker in the page's encoding; nothing when the encoding cannot hold it
// (a page's line then never holds it).
QByteArray markerBytes(const QString &marker, bool utf8)
{
    const QByteArray bytes = utf8 ? marker.toUtf8() : toWindows1252(marker);
    const QString back = utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
    return back == marker ? bytes : QByteArray();
}

} // namespace

std::vector<LineSpan> pageLineSpans(QByteArrayView page)
{
    // The next CR and the next LF are each found with a fast search.
    const char *data = page.data();
    const qsizetype size = page.size();
    const auto next = [&](char c, qsizetype from) {
        if (from >= size)
            return size;
        const void *at = std::memchr(data + from, c, static_cast<std::size_t>(size - from));
        return at ? static_cast<const char *>(at) - data : size;
    };
    std::vector<LineSpan> lines;
    qsizetype start = 0;
    qsizetype cr = next('\r', 0);
    qsizetype lf = next('\n', 0);
    for (qsizetype at = std::min(cr, lf); at < size; at = std::min(cr, lf)) {
        lines.push_back({start, at - start});
        start = at == cr && lf == at + 1 ? at + 2 : at + 1;
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
    }
    if (start < size)
        lines.push_back({start, size - start});
    return lines;
}

QStringList splitPageLines(QByteArray page, bool utf8)
{
    if (page.contains('\t'))
        page.replace('\t', "    ");
    LineDecoder decode(utf8);
    QStringList lines;
    for (const LineSpan &line : pageLineSpans(page))
        lines.append(decode(QByteArrayView(page).sliced(line.start, line.length)));
    return lines;
}

QByteArray encodePageLines(const QStringList &lines, bool utf8)
{
    QByteArray bytes;
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (const QString &line : lines) {
        if (utf8) {
            const qsizetype had = bytes.size();
            bytes.resize(had + encoder.requiredSpace(line.size()));
            bytes.resize(encoder.appendToBuffer(bytes.data() + had, line) - bytes.constData());
        } else {
            appendToWindows1252(bytes, line);
        }
        bytes += "\r\n";
    }
    return bytes;
}

MarkerScan scanMarkers(QByteArrayView page, const std::vector<LineSpan> &lines, QByteArrayView startTag,
                       QByteArrayView endTag)
{
    // Each marker is looked for in the whole page at once, which is much
    // faster than line by line; a find that runs over a line's end is no
    // find, and one find per line is enough.
    const auto linesWith = [&](QByteArrayView marker) {
        std::vector<int> found;
        if (marker.isEmpty() || lines.empty())
            return found;
        const QByteArrayMatcher matcher(marker);
        for (qsizetype at = matcher.indexIn(page); at >= 0;) {
            const auto line = std::upper_bound(lines.begin(), lines.end(), at,
                                               [](qsizetype pos, const LineSpan &l) { return pos < l.start; }) -
                              1;
            const qsizetype lineEnd = line->start + line->length;
            if (at + marker.size() <= lineEnd) {
                found.push_back(static_cast<int>(line - lines.begin()));
                at = line + 1 == lines.end() ? -1 : matcher.indexIn(page, (line + 1)->start);
            } else {
                at = matcher.indexIn(page, at + 1);
            }
        }
        return found;
    };
    const std::vector<int> starts = linesWith(startTag);
    const std::vector<int> ends = linesWith(endTag);

    MarkerScan scan;
    auto s = starts.begin();
    auto e = ends.begin();
    while (s != starts.end() || e != ends.end()) {
        // In page order; a line with both reports the start marker first.
        if (s != starts.end() && (e == ends.end() || *s <= *e)) {
            scan.startLine = *s;
            scan.report.append(QStringLiteral("Start Line found at : ") + QString::number(*s + 1));
            ++s;
        } else {
            scan.endLine = *e;
            scan.report.append(QStringLiteral("End Line found at : ") + QString::number(*e + 1));
            ++e;
        }
    }
    return scan;
}

QStringList deletedLinesReport(int startLine, int endLine)
{
    QStringList report;
    if (endLine - startLine < 2)
        return report;
    // Hundreds of thousands of lines on a large page: each is made in place.
    const QStringView before = u"Line : ";
    const QStringView after = u" deleted.";
    report.reserve(endLine - startLine - 1);
    for (int n = startLine + 2; n <= endLine; ++n) {
        char16_t digits[12];
        char16_t *first = std::end(digits);
        for (unsigned v = static_cast<unsigned>(n); v != 0 || first == std::end(digits); v /= 10)
            *--first = static_cast<char16_t>(u'0' + v % 10);
        const QStringView number(first, std::end(digits) - first);
        QString line(before.size() + number.size() + after.size(), Qt::Uninitialized);
        QChar *out = line.data();
        for (const QStringView part : {before, number, after}) {
            std::copy(part.begin(), part.end(), out);
            out += part.size();
        }
        report.append(std::move(line));
    }
    return report;
}

MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    PostPendingEdits(tSettings, tFiles);
    const QString path = programFolder + tSettings.text(u"Filename");
    const QString shownPath = QDir::toNativeSeparators(path);

    // The page stays in its bytes; only the lines that are kept are decoded.
    QByteArray page = readPage(path);
    const bool utf8 = QUtf8StringView(page).isValidUtf8();
    if (page.contains('\t'))
        page.replace('\t', "    ");
    const std::vector<LineSpan> spans = pageLineSpans(page);

    const QString startTag = tSettings.text(u"StartTag");
    const QString endTag = tSettings.text(u"EndTag");
    const MarkerScan markers = scanMarkers(page, spans, markerBytes(startTag, utf8), markerBytes(endTag, utf8));
    lTrace.AddStatusLines(markers.report);
    // Without both marker lines, in order, a merge would put the list in a
    // place nobody chose, or add another copy of it on every run: refuse and
    // leave the page as it is.
    if (markers.startLine < 0)
        throw Error(QStringLiteral("The start marker \"%1\" was not found in %2").arg(startTag, shownPath));
    if (markers.endLine <= markers.startLine)
        throw Error(QStringLiteral("The end marker \"%1\" was not found below the start marker in %2")
                        .arg(endTag, shownPath));
    lTrace.AddStatusLines(deletedLinesReport(markers.startLine, markers.endLine));

    // The merged page: the lines up to the start marker line, the LinkList,
    // and the lines from the end marker line on. The lines in between are
    // never made into strings.
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(spans.size()));
    LineDecoder decode(utf8);
    const auto addPageLines = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            lines.append(decode(QByteArrayView(page).sliced(spans[i].start, spans[i].length)));
    };
    addPageLines(0, static_cast<std::size_t>(markers.startLine) + 1);
    writeLinkList(LinkListSettings::fromTable(tSettings), tFiles, [&](QStringView line) {
        lines.append(line.toString());
        if (line.contains(QLatin1Char('\t')))
            lines.last().replace(QLatin1Char('\t'), kTabSpaces);
    });
    addPageLines(static_cast<std::size_t>(markers.endLine), spans.size());
    page.clear();

    try {
        saveWholeFile(path, encodePageLines(lines, utf8));
    } catch (const Error &) {
        throw Error(QStringLiteral("Cannot create file %1").arg(shownPath));
    }
    lTrace.AddStatusLine(QStringLiteral("File change completed.: "));
    return {std::move(lines), markers.startLine, markers.endLine};
}

} // namespace wf
