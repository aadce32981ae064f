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

// A byte order mark stays in the text as its character, so that the page is
// written back with it.
QString fromUtf8KeepingBom(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QStringList splitPageLines(QStringView text)
{
    QStringList lines;
    lines.reserve(text.count(QLatin1Char('\n')) + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toString());
    expandTabs(lines, 0, lines.size());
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!startTag.isEmpty() && line.contains(startTag)) {
            scan.startLine = static_cast<int>(i);
            scan.report.append(QStringLiteral("Start Line found at : ") + QString::number(i + 1));
        }
        if (!endTag.isEmpty() && line.contains(endTag)) {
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
        report.append(QStringLiteral("Line : ") + QString::number(n) + QStringLiteral(" deleted."));
    lines.remove(startLine + 1, endLine - startLine - 1);
    return report;
}

MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    PostPendingEdits(tSettings, tFiles);
    const QString path = programFolder + tSettings.text(u"Filename");
    const QString shownPath = QDir::toNativeSeparators(path);

    const QByteArray bytes = readPage(path);
    const bool utf8 = isValidUtf8(bytes);
    QStringList lines = splitPageLines(utf8 ? fromUtf8KeepingBom(bytes) : fromWindows1252(bytes));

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

    const QString text = joinPageLines(lines);
    try {
        saveWholeFile(path, utf8 ? text.toUtf8() : toWindows1252(text));
    } catch (const Error &) {
        throw Error(QStringLiteral("Cannot create file %1").arg(shownPath));
    }
    lTrace.AddStatusLine(QStringLiteral("File change completed.: "));
    return {std::move(lines), markers.startLine, markers.endLine};
}

} // namespace wf
