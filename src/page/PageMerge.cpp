#include "page/PageMerge.h"

#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Error.h"
#include "model/FolderPaths.h"
#include "model/SaveFile.h"
#include "model/SetupDefaults.h"
#include "model/Windows1252.h"
#include "page/LinkList.h"

#include <algorithm>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QStringMatcher>
#include <QUtf8StringView>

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

// A marker in the page's encoding; nothing when the encoding cannot hold it
// (no line of the page then holds it).
QByteArray markerBytes(const QString &marker, bool utf8)
{
    const QByteArray bytes = utf8 ? marker.toUtf8() : toWindows1252(marker);
    const QString back = utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
    return back == marker ? bytes : QByteArray();
}

// The status lines for the marker lines found, in page order; a line with
// both markers reports the start marker first. The last of each counts.
MarkerScan reportMarkers(const QList<qsizetype> &starts, const QList<qsizetype> &ends)
{
    MarkerScan scan;
    auto s = starts.cbegin();
    auto e = ends.cbegin();
    while (s != starts.cend() || e != ends.cend()) {
        if (s != starts.cend() && (e == ends.cend() || *s <= *e)) {
            scan.startLine = static_cast<int>(*s);
            scan.report.append(QStringLiteral("Start Line found at : ") + QString::number(*s + 1));
            ++s;
        } else {
            scan.endLine = static_cast<int>(*e);
            scan.report.append(QStringLiteral("End Line found at : ") + QString::number(*e + 1));
            ++e;
        }
    }
    return scan;
}

} // namespace

PageLines pageOf(QByteArray bytes)
{
    const bool utf8 = QUtf8StringView(bytes).isValidUtf8();
    if (bytes.contains('\t'))
        bytes.replace('\t', "    ");
    return PageLines(std::move(bytes), utf8);
}

QStringList readPageLines(const QString &path)
{
    return pageOf(readPage(path)).texts();
}

LineDiff changesOf(const MergedPage &merged)
{
    return LineDiff::compare(merged.original, merged.written);
}

QStringList MergedPage::fileLines() const
{
    const auto hasBreak = [](const QString &line) {
        return line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'));
    };
    // Only the generated lines can hold breaks.
    const auto listBegin = lines.cbegin() + (startLine + 1);
    const auto listStop = lines.cbegin() + std::max(listEnd, startLine + 1);
    if (std::none_of(listBegin, listStop, hasBreak))
        return lines;
    QStringList result(lines.cbegin(), listBegin);
    for (auto line = listBegin; line != listStop; ++line) {
        // Split as the written file will be read back: the line and its CR LF.
        if (hasBreak(*line))
            result.append(splitPageLines(*line + QStringLiteral("\r\n")));
        else
            result.append(*line);
    }
    std::copy(listStop, lines.cend(), std::back_inserter(result));
    return result;
}

QStringList splitPageLines(QString text)
{
    // Tabs are replaced in the whole text at once, before it is cut up.
    if (text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), kTabSpaces);
    const QStringView view(text);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(view.sliced(start, i - start).toString());
        if (c == QLatin1Char('\r') && i + 1 < view.size() && view[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < view.size())
        lines.append(view.sliced(start).toString());
    return lines;
}

QString joinPageLines(const QStringList &lines)
{
    const QString lineEnd = QStringLiteral("\r\n");
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + lineEnd.size();
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

MarkerScan scanMarkers(const QStringList &lines, const QString &startTag, const QString &endTag)
{
    const auto linesWith = [&](const QString &marker) {
        QList<qsizetype> found;
        if (marker.isEmpty())
            return found;
        const QStringMatcher matcher(marker);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (matcher.indexIn(lines.at(i)) >= 0)
                found.append(i);
        }
        return found;
    };
    return reportMarkers(linesWith(startTag), linesWith(endTag));
}

MarkerScan scanMarkers(const PageLines &page, const QString &startTag, const QString &endTag)
{
    return reportMarkers(page.linesHolding(markerBytes(startTag, page.utf8())),
                         page.linesHolding(markerBytes(endTag, page.utf8())));
}

QStringList deletedLinesReport(int startLine, int endLine)
{
    QStringList report;
    if (endLine - startLine < 2)
        return report;
    // Hundreds of thousands of lines on a large page: each is made in place,
    // in one allocation.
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

bool holdsListMarkers(const QString &path, const QString &startTag, const QString &endTag)
{
    const MarkerScan markers = scanMarkers(pageOf(readPage(path)), startTag, endTag);
    return markers.startLine >= 0 && markers.endLine > markers.startLine;
}

MergedPage MergeLinkList(const QString &path, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    // The page stays in its bytes: markers are found and lines compared
    // there, and only the lines that are kept are decoded.
    const PageLines original = pageOf(readPage(path));
    const bool utf8 = original.utf8();

    const QString startTag = tSettings.text(u"StartTag");
    const QString endTag = tSettings.text(u"EndTag");
    const MarkerScan markers = scanMarkers(original, startTag, endTag);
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

    // The merged page, as lines for the File View and as the bytes to write:
    // the lines up to the start marker line, the LinkList, and the lines from
    // the end marker line on. The lines in between are never decoded, and
    // the kept lines go to the written page as the bytes they were.
    MergedPage merged;
    merged.startLine = markers.startLine;
    merged.endLine = markers.endLine;
    merged.utf8 = utf8;
    QStringList &lines = merged.lines;
    PageLines &written = merged.written;
    written = PageLines(QByteArray(), utf8);
    written.reserve(original.bytes().size() + original.size(), original.size());
    lines.reserve(original.size());
    const auto keep = [&](qsizetype from, qsizetype to) {
        lines.append(original.texts(from, to));
        for (qsizetype i = from; i < to; ++i)
            written.appendLine(original.line(i));
    };
    keep(0, markers.startLine + 1);
    writeLinkList(LinkListSettings::fromTable(tSettings), tFiles, [&](QStringView line) {
        lines.append(line.toString());
        if (line.contains(QLatin1Char('\t')))
            lines.last().replace(QLatin1Char('\t'), kTabSpaces);
        written.appendText(lines.last());
    });
    merged.listEnd = static_cast<int>(lines.size());
    keep(markers.endLine, original.size());
    merged.original = original;
    return merged;
}

MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    PostPendingEdits(tSettings, tFiles);
    const QString path = pagePathIn(programFolder, tSettings.text(u"Filename"));
    MergedPage merged = MergeLinkList(path, tSettings, tFiles, lTrace);
    try {
        saveWholeFile(path, merged.written.bytes());
    } catch (const Error &e) {
        // With the system's reason: a full disk, a folder that is read-only.
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    lTrace.AddStatusLine(QStringLiteral("File change completed.: "));
    return merged;
}

} // namespace wf
