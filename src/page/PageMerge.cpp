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
#include <QStringMatcher>

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The page's text, read as UTF-8 when its bytes are valid UTF-8 and as
// Windows-1252 otherwise; `utf8` tells which. One decoding both checks and
// converts, which counts on a page of many megabytes. A byte order mark stays
// in the text as its character, so that the page is written back with it.
QString decodePage(const QByteArray &bytes, bool &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    utf8 = !decoder.hasError();
    return utf8 ? text : fromWindows1252(bytes);
}

// The index of the first CR or LF in data[from, size), or size. A page of a
// million lines is mostly searched eight characters at a time.
qsizetype findLineBreak(const char16_t *data, qsizetype from, qsizetype size)
{
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
#if defined(__SSE2__)
    // Signed 16-bit lanes: a character below 14 (or from 0x8000 on) marks a
    // block worth a closer look.
    const __m128i fourteen = _mm_set1_epi16(14);
    for (; from + 8 <= size; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + from));
        if (_mm_movemask_epi8(_mm_cmplt_epi16(block, fourteen)) == 0)
            continue;
        for (qsizetype i = from; i < from + 8; ++i) {
            if (isBreak(data[i]))
                return i;
        }
    }
#endif
    for (; from < size; ++from) {
        if (isBreak(data[from]))
            return from;
    }
    return size;
}

} // namespace

std::vector<LineSpan> pageLineSpans(QStringView text)
{
    std::vector<LineSpan> lines;
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = findLineBreak(data, 0, size); i < size; i = findLineBreak(data, start, size)) {
        lines.push_back({start, i - start});
        if (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.push_back({start, size - start});
    return lines;
}

QStringList splitPageLines(QString text)
{
    // Tabs are replaced in the whole text at once, before it is cut up.
    if (text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), kTabSpaces);
    QStringList lines;
    for (const LineSpan &line : pageLineSpans(text))
        lines.append(QStringView(text).sliced(line.start, line.length).toString());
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

MarkerScan scanMarkers(QStringView text, const std::vector<LineSpan> &lines, const QString &startTag,
                       const QString &endTag)
{
    // Each marker is looked for in the whole text at once, which is much
    // faster than line by line; a find that runs over a line's end is no
    // find, and one find per line is enough.
    const auto linesWith = [&](const QString &marker) {
        std::vector<int> found;
        if (marker.isEmpty() || lines.empty())
            return found;
        const QStringMatcher matcher(marker);
        for (qsizetype at = matcher.indexIn(text); at >= 0;) {
            const auto line = std::upper_bound(lines.begin(), lines.end(), at,
                                               [](qsizetype pos, const LineSpan &l) { return pos < l.start; }) -
                              1;
            const qsizetype lineEnd = line->start + line->length;
            if (at + marker.size() <= lineEnd) {
                found.push_back(static_cast<int>(line - lines.begin()));
                at = line + 1 == lines.end() ? -1 : matcher.indexIn(text, (line + 1)->start);
            } else {
                at = matcher.indexIn(text, at + 1);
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

    bool utf8 = false;
    QString text = decodePage(readPage(path), utf8);
    // Tabs are replaced in the whole text at once, before it is cut up.
    if (text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), kTabSpaces);
    const std::vector<LineSpan> spans = pageLineSpans(text);

    const QString startTag = tSettings.text(u"StartTag");
    const QString endTag = tSettings.text(u"EndTag");
    const MarkerScan markers = scanMarkers(text, spans, startTag, endTag);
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
    const auto addPageLines = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            lines.append(QStringView(text).sliced(spans[i].start, spans[i].length).toString());
    };
    addPageLines(0, static_cast<std::size_t>(markers.startLine) + 1);
    writeLinkList(LinkListSettings::fromTable(tSettings), tFiles, [&](QStringView line) {
        lines.append(line.toString());
        if (line.contains(QLatin1Char('\t')))
            lines.last().replace(QLatin1Char('\t'), kTabSpaces);
    });
    addPageLines(static_cast<std::size_t>(markers.endLine), spans.size());
    text.clear();

    try {
        saveWholeFile(path, encodePageLines(lines, utf8));
    } catch (const Error &) {
        throw Error(QStringLiteral("Cannot create file %1").arg(shownPath));
    }
    lTrace.AddStatusLine(QStringLiteral("File change completed.: "));
    return {std::move(lines), markers.startLine, markers.endLine};
}

} // namespace wf
