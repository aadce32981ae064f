#include "page/PageMerge.h"

#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/Error.h"
#include "model/SaveFile.h"
#include "model/SetupDefaults.h"
#include "model/Windows1252.h"
#include "page/LinkList.h"

#include <algorithm>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QStringMatcher>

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

} // namespace

// One decoding both checks and converts, which counts on a page of many
// megabytes. A byte order mark stays in the text as its character, so that
// the page is written back with it.
QString decodePage(const QByteArray &bytes, bool &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    utf8 = !decoder.hasError();
    return utf8 ? text : fromWindows1252(bytes);
}

QStringList readPageLines(const QString &path, bool *utf8)
{
    bool isUtf8 = false;
    QStringList lines = splitPageLines(decodePage(readPage(path), isUtf8));
    if (utf8)
        *utf8 = isUtf8;
    return lines;
}

LineDiff changesOf(const MergedPage &merged)
{
    return LineDiff::compare(merged.original, merged.fileLines());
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

void expandTabs(QStringList &lines, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        // Only lines with a tab are touched, so the others keep sharing
        // their data instead of being copied.
        if (lines.at(i).contains(QLatin1Char('\t')))
            lines[i].replace(QLatin1Char('\t'), kTabSpaces);
    }
}

MarkerScan scanMarkers(const QStringList &lines, const QString &startTag, const QString &endTag)
{
    MarkerScan scan;
    const QStringMatcher startMatcher(startTag);
    const QStringMatcher endMatcher(endTag);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!startTag.isEmpty() && startMatcher.indexIn(line) >= 0) {
            scan.startLine = static_cast<int>(i);
            scan.report.append(QStringLiteral("Start Line found at : ") + QString::number(i + 1));
        }
        if (!endTag.isEmpty() && endMatcher.indexIn(line) >= 0) {
            scan.endLine = static_cast<int>(i);
            scan.report.append(QStringLiteral("End Line found at : ") + QString::number(i + 1));
        }
    }
    return scan;
}

QStringList deleteBetweenMarkers(QStringList &lines, int startLine, int endLine)
{
    QStringList report;
    if (endLine - startLine < 2)
        return report;
    report.reserve(endLine - startLine - 1);
    for (int n = startLine + 2; n <= endLine; ++n)
        report.append(u"Line : " % QString::number(n) % u" deleted.");
    lines.remove(startLine + 1, endLine - startLine - 1);
    return report;
}

MergedPage MergeLinkList(const QString &path, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    bool utf8 = false;
    QStringList lines = readPageLines(path, &utf8);
    const QStringList original = lines;

    const QString startTag = tSettings.text(u"StartTag");
    const QString endTag = tSettings.text(u"EndTag");
    const MarkerScan markers = scanMarkers(lines, startTag, endTag);
    lTrace.AddStatusLines(markers.report);
    // Without both marker lines, in order, a merge would put the list in a
    // place nobody chose, or add another copy of it on every run: refuse and
    // leave the page as it is.
    if (markers.startLine < 0)
        throw Error(QStringLiteral("The start marker \"%1\" was not found in %2").arg(startTag, shownPath));
    if (markers.endLine <= markers.startLine)
        throw Error(QStringLiteral("The end marker \"%1\" was not found below the start marker in %2")
                        .arg(endTag, shownPath));

    lTrace.AddStatusLines(deleteBetweenMarkers(lines, markers.startLine, markers.endLine));
    const int listEnd = GenerateLinkList(tSettings, tFiles, lines, markers.startLine);
    expandTabs(lines, markers.startLine + 1, listEnd);
    return {std::move(lines), markers.startLine, markers.endLine, listEnd, original, utf8};
}

MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    PostPendingEdits(tSettings, tFiles);
    const QString path = programFolder + tSettings.text(u"Filename");
    MergedPage merged = MergeLinkList(path, tSettings, tFiles, lTrace);
    const QString text = joinPageLines(merged.lines);
    try {
        saveWholeFile(path, merged.utf8 ? text.toUtf8() : toWindows1252(text));
    } catch (const Error &) {
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(path)));
    }
    lTrace.AddStatusLine(QStringLiteral("File change completed.: "));
    return merged;
}

} // namespace wf
