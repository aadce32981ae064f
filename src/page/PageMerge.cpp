#include "page/PageMerge.h"

#include "base/Error.h"
#include "base/FindBytes.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "base/SaveFile.h"
#include "base/Windows1252.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "page/LinkList.h"
#include "page/PageCharset.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#include <QUtf8StringView>

namespace wf {

namespace {

const QString kTabSpaces = QStringLiteral("    ");

// Reads the whole of an open file into one block. A block of many
// megabytes asks the system for large memory pages: filling it then costs a
// few hundred page faults instead of one for every 4 KiB, which on a large
// page is much of the time a merge takes.
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (size <= 0)
        return file.readAll();
    QByteArray bytes(size, Qt::Uninitialized);
#ifdef MADV_HUGEPAGE
    constexpr quintptr kLargePage = 2 << 20;
    const auto from = (reinterpret_cast<quintptr>(bytes.data()) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<quintptr>(bytes.data()) + quintptr(size)) & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (file.error() != QFileDevice::NoError)
        return QByteArray();
    bytes.truncate(got);
    // A file that grew while it was read is read on to its end.
    if (got == size)
        bytes.append(file.readAll());
    return bytes;
}

// "Cannot open file <path>", with why when the page is there (a pipe, a
// link, a file that may not be read); a missing page needs no reason.
Error cannotOpen(const QString &path, const QString &problem)
{
    QString text = QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path));
    if (!problem.isEmpty() && entryExists(path))
        text += QStringLiteral(": ") + problem;
    return Error(text);
}

// The page's bytes, or wf::Error when they cannot be read. A page too large
// for the memory left fails with a sentence that says so.
QByteArray readPage(const QString &path)
{
    // Opened so that a named pipe or a device in the page's place cannot
    // make the reading wait.
    QFile file;
    QByteArray bytes;
    const QString problem = openRegularFile(file, path);
    try {
        if (problem.isEmpty())
            bytes = readWhole(file);
    } catch (const std::bad_alloc &) {
        throw pageTooLarge(path);
    }
    if (!problem.isEmpty() || file.error() != QFileDevice::NoError)
        throw cannotOpen(path, problem);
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

// A line's text with every tab as four spaces.
QByteArray withTabsExpanded(QByteArrayView text)
{
    QByteArray expanded = text.toByteArray();
    expanded.replace('\t', "    ");
    return expanded;
}

// The longest part of `marker` without a space (the first of equal ones).
QByteArrayView longestRunWithoutSpace(QByteArrayView marker)
{
    QByteArrayView longest;
    for (qsizetype start = 0; start < marker.size();) {
        qsizetype end = marker.indexOf(' ', start);
        if (end < 0)
            end = marker.size();
        if (end - start > longest.size())
            longest = marker.sliced(start, end - start);
        start = end + 1;
    }
    return longest;
}

// The lines of `page` that hold `marker` once its tabs are four spaces, in
// page order. The bytes are searched as they stand (findBytes()), which finds
// every line holding the marker outside a tab; only when the marker has a
// space in it can a tab's spaces complete it. A tab only ever becomes
// spaces, so a line that holds the marker, as it stands or expanded, holds
// the marker's longest run without a space as it stands: the lines with a
// tab are then found by that run, and only those are expanded. (Without
// the run, a page of random bytes, a tab on every other line, had every such
// line copied and searched.)
QList<qsizetype> linesHolding(QByteArrayView page, QByteArrayView marker)
{
    QList<qsizetype> found;
    // No tab is left on a page to hold a marker's tab.
    if (marker.isEmpty() || marker.contains('\t'))
        return found;
    const bool tabsMayComplete = marker.contains(' ') && page.contains('\t');
    // Found by the whole marker, or by its longest run when a tab's spaces
    // may complete it; a marker of spaces only has no run, and every line
    // is looked at then.
    const QByteArrayView needle = tabsMayComplete ? longestRunWithoutSpace(marker) : marker;
    const auto holds = [&](const LineWalk &line) {
        const QByteArrayView text = line.text();
        return text.contains(marker) ||
               (tabsMayComplete && text.contains('\t') && withTabsExpanded(text).contains(marker));
    };
    LineWalk line(page);
    if (needle.isEmpty()) {
        for (; !line.atEnd(); line.advance()) {
            if (holds(line))
                found.append(line.line());
        }
        return found;
    }
    for (qsizetype at = findBytes(page, needle, 0); at >= 0 && !line.atEnd();) {
        line.moveTo(at);
        // The whole line is looked at once (a find that runs over its end
        // is no find): the next find is on a later line.
        if (holds(line))
            found.append(line.line());
        at = findBytes(page, needle, line.next());
    }
    return found;
}

// Writes the lines of `region` as the merged page holds them: each followed
// by CR LF, tabs as four spaces. `region` starts at a line's start and ends
// at the page's end or at a line's start. Lines already written that way,
// nearly all of them on most pages, go out in runs of their own bytes.
void writeLines(StreamedSave &out, QByteArrayView region)
{
    qsizetype runStart = 0;
    qsizetype tab = -1;
    for (LineWalk line(region); !line.atEnd(); line.advance()) {
        if (tab < line.start()) {
            const qsizetype from = line.start();
            const void *found = std::memchr(region.data() + from, '\t', static_cast<std::size_t>(region.size() - from));
            tab = found ? static_cast<const char *>(found) - region.data() : region.size();
        }
        const bool crlf = line.next() == line.end() + 2;
        if (crlf && tab >= line.end())
            continue;
        out.write(region.sliced(runStart, line.start() - runStart));
        const QByteArrayView text = region.sliced(line.start(), line.end() - line.start());
        out.write(tab < line.end() ? QByteArrayView(withTabsExpanded(text)) : text);
        out.write("\r\n");
        runStart = line.next();
    }
    out.write(region.sliced(runStart));
}

// Where the list goes in a page: the page's bytes, its marker lines, and
// the LinkList as the lines the merge writes between them.
struct Splice
{
    QByteArray page;
    bool utf8 = true;
    MarkerScan markers;
    qsizetype headEnd = 0;   // the start of the first line below the start marker line
    qsizetype tailStart = 0; // the start of the end marker line
    qsizetype lines = 0;     // the lines of the page
    // The stretch a difference looks at: from two lines above the start
    // marker line to three lines below the end marker line, as line numbers
    // and as where those lines start in the page.
    qsizetype windowFirst = 0;
    qsizetype windowBelow = 0;
    qsizetype windowStart = 0;
    qsizetype windowEnd = 0;
    // The LinkList as the merge writes it, each line followed by CR LF.
    PageLines list;
};

} // namespace

Error pageTooLarge(const QString &path)
{
    return Error(QStringLiteral("The page is too large to merge in the memory available: %1")
                     .arg(QDir::toNativeSeparators(path)));
}

namespace {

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

// The marker lines of a page's bytes, in its encoding.
MarkerScan scanBytes(QByteArrayView page, bool utf8, const QString &startTag, const QString &endTag)
{
    return reportMarkers(linesHolding(page, markerBytes(startTag, utf8)),
                         linesHolding(page, markerBytes(endTag, utf8)));
}

} // namespace

PageLines pageOf(QByteArray bytes)
{
    const bool utf8 = QUtf8StringView(bytes).isValidUtf8();
    if (bytes.contains('\t'))
        bytes.replace('\t', "    ");
    return PageLines(std::move(bytes), utf8);
}

PageLines readPageFile(const QString &path)
{
    return pageOf(readPage(path));
}

MarkerScan scanMarkers(const PageLines &page, const QString &startTag, const QString &endTag)
{
    // A page made by pageOf() holds no tab: its bytes are searched as they are.
    return scanBytes(page.bytes(), page.utf8(), startTag, endTag);
}

namespace {

// Finds the marker lines of the page at `path` and reports them in
// `lTrace`; fails as ChangeFile does when one is missing.
Splice findListPlace(const QString &path, const QString &startTag, const QString &endTag, SessionLog &lTrace)
{
    Splice splice;
    splice.page = readPage(path);
    const QByteArrayView page = splice.page;
    splice.utf8 = QUtf8StringView(page).isValidUtf8();
    splice.markers = scanBytes(page, splice.utf8, startTag, endTag);
    lTrace.addStatusLines(splice.markers.report);
    // Without both marker lines, in order, a merge would put the list in a
    // place nobody chose, or add another copy of it on every run: refuse and
    // leave the page as it is.
    // The reason stays in the status list too, beside the marker lines
    // found, with what to do about it.
    const QString shownPath = QDir::toNativeSeparators(path);
    QString missing;
    if (splice.markers.startLine < 0)
        missing = QStringLiteral("The start marker \"%1\" was not found in %2").arg(startTag, shownPath);
    else if (splice.markers.endLine <= splice.markers.startLine)
        missing =
            QStringLiteral("The end marker \"%1\" was not found below the start marker in %2").arg(endTag, shownPath);
    if (!missing.isEmpty()) {
        missing += QStringLiteral(". Add the two marker lines to the page where the list goes, \"%1\" and below it "
                                  "\"%2\", each on a line of its own (the user guide's section \"The marker "
                                  "lines\"), then run Change File again")
                       .arg(startTag, endTag);
        lTrace.addStatusLine(missing);
        throw Error(missing);
    }
    splice.windowFirst = std::max(0, splice.markers.startLine - 2);
    splice.windowBelow = splice.markers.endLine + 3;
    LineWalk line(page);
    for (; !line.atEnd(); line.advance()) {
        if (line.line() == splice.windowFirst)
            splice.windowStart = line.start();
        if (line.line() == splice.markers.startLine)
            splice.headEnd = line.next();
        if (line.line() == splice.markers.endLine)
            splice.tailStart = line.start();
        if (line.line() == splice.windowBelow)
            break;
    }
    splice.windowEnd = line.start();
    for (; !line.atEnd(); line.advance()) {
    }
    splice.lines = line.line();
    splice.windowBelow = std::min(splice.windowBelow, splice.lines);
    return splice;
}

// The merge up to the writing: finds the list's place, reports it, makes
// the LinkList in the page's encoding, and compares the page before and
// after. Only the stretch between the markers (and the few lines around it
// that a difference shows) is looked at line by line; the lines outside go
// to the written page as the bytes they are.
std::pair<Splice, MergedPage> prepareMerge(const QString &path, DataTable &tSettings, DataTable &tFiles,
                                           SessionLog &lTrace)
{
    const QString startTag = tSettings.text(setting::StartTag);
    const QString endTag = tSettings.text(setting::EndTag);
    const LinkListSettings listSettings = LinkListSettings::fromTable(tSettings);
    // A list that holds a marker would be found again by the next merge, which
    // would then keep the page's old list and add another: refused before the
    // page is read, so the page stays as it is.
    if (const QString problem = listMarkerProblem(listSettings, tFiles, startTag, endTag); !problem.isEmpty()) {
        lTrace.addStatusLine(problem);
        throw Error(problem);
    }
    Splice splice = findListPlace(path, startTag, endTag, lTrace);
    const int startLine = splice.markers.startLine;
    const int endLine = splice.markers.endLine;
    // Held as one entry, however many lines were between the markers.
    lTrace.addNumberedLines(QStringLiteral("Line : "), startLine + 2, endLine - startLine - 1,
                            QStringLiteral(" deleted."));

    // The list in the charset the page declares (or, declaring none, one
    // that shows right whatever the browser guesses).
    const ListEncoding encoding = listEncodingOf(splice.page, splice.utf8);
    const qsizetype first = splice.windowFirst;
    const qsizetype below = splice.windowBelow;
    QByteArray list;
    writeLinkList(listSettings, tFiles, [&](QStringView line) {
        if (line.contains(QLatin1Char('\t')))
            appendEncoded(list, line.toString().replace(QLatin1Char('\t'), kTabSpaces), encoding);
        else
            appendEncoded(list, line, encoding);
        list.append("\r\n", 2);
    });
    // The written page is read as UTF-8 when all of it is.
    const bool writtenUtf8 = splice.utf8 && QUtf8StringView(list).isValidUtf8();
    splice.list = PageLines(std::move(list), writtenUtf8);

    // The page after the merge is compared as the page before it with the
    // list in place of the lines between the markers: the lines it keeps
    // are read where they stand in the page, never copied, and so are the
    // old lines, so that even a page of a gibibyte is not copied for the
    // comparison. Only the stretch between the markers and the lines of
    // context around it get a table of where each line stands, and only
    // while the two versions' tables stay within their bound; past it the
    // lines between the markers are compared as a whole.
    const qsizetype windowLines = below - first;
    const qsizetype writtenLines = windowLines - (endLine - startLine - 1) + splice.list.size();
    const PageLines before = windowLines + writtenLines <= LineDiff::kMaxTableLines
                                 ? PageLines::window(splice.page, splice.utf8, splice.windowStart, splice.windowEnd)
                                 : PageLines::windowWithoutTable(splice.page, splice.utf8, splice.windowStart,
                                                                 splice.windowEnd, windowLines);

    MergedPage merged;
    merged.startLine = startLine;
    merged.endLine = endLine;
    merged.utf8 = writtenUtf8;
    merged.changes = LineDiff::compareSplice(before, startLine + 1 - first, endLine - first, splice.list, first,
                                             splice.lines - below);
    return {std::move(splice), std::move(merged)};
}

// Runs a step of the merge, turning a want of memory into a sentence.
template<typename Step>
auto withinMemory(const QString &path, Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc &) {
        throw pageTooLarge(path);
    }
}

} // namespace

namespace {

// Where a marker line stands: where the line starts in the page, which
// orders lines as they stand and is the same for two finds on one line.
using LinePlace = qint64;

// Where the line holding byte `at` of `lines` starts; `lines` starts at a
// line's start.
qsizetype lineStartAt(QByteArrayView lines, qsizetype at)
{
    const QByteArrayView before = lines.first(at);
    return std::max(before.lastIndexOf('\r'), before.lastIndexOf('\n')) + 1;
}

// Where line `line` (from 0) of `lines` starts.
qsizetype lineStartOf(QByteArrayView lines, qsizetype line)
{
    LineWalk walk(lines);
    while (walk.line() < line)
        walk.advance();
    return walk.start();
}

// A marker that no line can hold: a line break or a tab in it (no tab is
// left on a page to hold one), or nothing at all.
bool heldByNoLine(QByteArrayView marker)
{
    return marker.isEmpty() || marker.contains('\r') || marker.contains('\n') || marker.contains('\t');
}

// The last start and end marker lines seen so far, for one encoding of the
// markers, as reportMarkers() takes them: the last of each counts.
struct LastMarkers
{
    QByteArray start;
    QByteArray end;
    std::optional<LinePlace> lastStart;
    std::optional<LinePlace> lastEnd;

    // `lines`, whole lines, start at `offset` in the page. Both markers and
    // any tab are looked for in one pass; only where a tab's spaces might
    // complete a marker are the lines looked at one by one.
    void scan(QByteArrayView lines, qint64 offset)
    {
        const QByteArrayView first = heldByNoLine(start) ? QByteArrayView() : QByteArrayView(start);
        const QByteArrayView second = heldByNoLine(end) ? QByteArrayView() : QByteArrayView(end);
        const LastPlaces found = lastPlaces(lines, first, second);
        if (found.tab && (start.contains(' ') || end.contains(' '))) {
            if (const QList<qsizetype> holding = linesHolding(lines, start); !holding.isEmpty())
                lastStart = offset + lineStartOf(lines, holding.last());
            if (const QList<qsizetype> holding = linesHolding(lines, end); !holding.isEmpty())
                lastEnd = offset + lineStartOf(lines, holding.last());
            return;
        }
        if (found.first >= 0)
            lastStart = offset + lineStartAt(lines, found.first);
        if (found.second >= 0)
            lastEnd = offset + lineStartAt(lines, found.second);
    }
    bool holdsList() const { return lastStart && lastEnd && *lastEnd > *lastStart; }
};

// How much of `bytes` is whole lines: up to the last line break, a CR at
// the very end held back, since an LF may follow it in the next block.
// Nothing when no line ends in `bytes`; all of it at the file's end.
qsizetype wholeLines(QByteArrayView bytes, bool atEnd)
{
    if (atEnd)
        return bytes.size();
    for (qsizetype at = bytes.size() - 1; at >= 0; --at) {
        if (bytes[at] == '\n')
            return at + 1;
        if (bytes[at] == '\r' && at + 1 < bytes.size())
            return at + 1;
    }
    return 0;
}

} // namespace

bool holdsListMarkers(const QString &path, const QString &startTag, const QString &endTag, qsizetype blockSize)
{
    // Read a block of whole lines at a time, not the whole page: a page of
    // hundreds of megabytes would otherwise take as much fresh memory, and
    // most of the check's time went into the system clearing it. The page's
    // encoding (UTF-8 when all of it is valid UTF-8, else Windows-1252)
    // decides how the markers are spelled, and is only known at the end, so
    // the markers are looked for in both spellings as the blocks pass. No
    // line break falls inside a UTF-8 sequence, so blocks cut at line
    // breaks are valid one by one exactly when the page is.
    QFile file;
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
        throw cannotOpen(path, problem);
    LastMarkers utf8{markerBytes(startTag, true), markerBytes(endTag, true), {}, {}};
    LastMarkers windows1252{markerBytes(startTag, false), markerBytes(endTag, false), {}, {}};
    const bool sameSpelling = utf8.start == windows1252.start && utf8.end == windows1252.end;
    bool validUtf8 = true;
    return withinMemory(path, [&] {
        QByteArray buffer;
        qsizetype kept = 0; // bytes of a line not yet whole, at the buffer's start
        qint64 offset = 0;  // where the buffer's first byte stands in the page
        for (;;) {
            // A line longer than the block makes the buffer grow until it ends.
            buffer.resize(std::max(buffer.size(), kept + blockSize));
            const qint64 n = file.read(buffer.data() + kept, buffer.size() - kept);
            if (n < 0)
                throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(path)));
            const qsizetype filled = kept + qsizetype(n);
            const bool atEnd = n == 0;
            const QByteArrayView bytes(buffer.constData(), filled);
            const qsizetype whole = wholeLines(bytes, atEnd);
            if (whole > 0) {
                const QByteArrayView lines = bytes.first(whole);
                utf8.scan(lines, offset);
                // Markers spelt alike in both (plain ASCII, as nearly all
                // are) need not know the encoding.
                if (!sameSpelling) {
                    validUtf8 = validUtf8 && QUtf8StringView(lines).isValidUtf8();
                    windows1252.scan(lines, offset);
                }
            }
            if (atEnd)
                break;
            offset += whole;
            kept = filled - whole;
            if (kept > 0 && whole > 0)
                std::memmove(buffer.data(), buffer.constData() + whole, std::size_t(kept));
            if (whole == 0 && filled == buffer.size())
                buffer.resize(buffer.size() * 2);
        }
        return (validUtf8 || sameSpelling ? utf8 : windows1252).holdsList();
    });
}

MergedPage mergeLinkList(const QString &path, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    return withinMemory(path, [&] { return prepareMerge(path, tSettings, tFiles, lTrace).second; });
}

MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace)
{
    PostPendingEdits(tSettings, tFiles);
    const QString path = pagePathIn(programFolder, tSettings.text(setting::Filename));
    MergedPage merged = withinMemory(path, [&] {
        auto [splice, result] = prepareMerge(path, tSettings, tFiles, lTrace);
        // The list was made from every item: the grid's current row is the
        // last one, as after a walk of the whole table.
        if (!tFiles.isEmpty())
            tFiles.last();
        // The merged page goes to the file as it is made: the lines up to
        // the start marker line, the LinkList, and the lines from the end
        // marker line on.
        try {
            StreamedSave out(path);
            const QByteArrayView page = splice.page;
            writeLines(out, page.first(splice.headEnd));
            out.write(splice.list.bytes());
            writeLines(out, page.sliced(splice.tailStart));
            out.commit();
        } catch (const Error &e) {
            // With the system's reason: a full disk, a folder that is read-only.
            throw Error(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(path), e.message()));
        }
        return std::move(result);
    });
    lTrace.addStatusLine(QStringLiteral("File change completed.: "));
    return merged;
}

QString readPageText(const QString &path)
{
    const QByteArray page = readPage(path);
    QString text = QUtf8StringView(page).isValidUtf8() ? QString::fromUtf8(page) : fromWindows1252(page);
    if (text.contains(QLatin1Char('\t')))
        text.replace(QLatin1Char('\t'), kTabSpaces);
    return text;
}

} // namespace wf
