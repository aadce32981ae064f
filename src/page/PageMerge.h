#pragma once

#include <QStringList>
#include <QStringView>

#include <vector>

namespace wf {

class DataTable;
class SessionLog;

// Merging the LinkList into the local copy of the web page: the command
// ChangeFile, and its steps as pure functions over the page's lines. A line
// is one entry without its line break; a generated line may hold breaks of
// its own and still counts as one line.

// Where a line of a page stands in the page's bytes, without its break.
struct LineSpan
{
    qsizetype start;
    qsizetype length;
};

// The lines of a page's bytes: they are split at CR LF, at a lone CR and at
// a lone LF (the same bytes in UTF-8 and in Windows-1252). A break at the
// very end ends the last line and starts no new one, so an empty page has no
// lines.
std::vector<LineSpan> pageLineSpans(QByteArrayView page);

// The lines of a page's bytes (see pageLineSpans()), decoded from UTF-8 when
// `utf8` is set, else from Windows-1252; every tab becomes four spaces.
QStringList splitPageLines(QByteArray page, bool utf8);

// The bytes of a page: every line followed by CR LF, the last one included,
// in UTF-8 or else in Windows-1252 (with character references for what that
// cannot hold).
QByteArray encodePageLines(const QStringList &lines, bool utf8);

// Where the marker lines stand, as indices from 0 (-1 when there is none),
// and the status lines that report them.
struct MarkerScan
{
    int startLine = -1;
    int endLine = -1;
    // "Start Line found at : n" and "End Line found at : n", n counted from
    // 1, for every line that holds a marker, in page order; a line holding
    // both reports the start marker first.
    QStringList report;
};

// Looks for the two markers on every line of a page, case-sensitively and
// anywhere in the line; the markers are given in the page's encoding, and
// one that the encoding cannot hold is on no line (nor is an empty one). The
// scan never stops early: the last line that holds a marker is the one that
// counts.
MarkerScan scanMarkers(QByteArrayView page, const std::vector<LineSpan> &lines, QByteArrayView startTag,
                       QByteArrayView endTag);

// The status lines of removing the lines strictly between the marker lines:
// "Line : n deleted.", one per line, n being its number counted from 1 as it
// stood on the page, from startLine + 2 up to endLine. None unless endLine
// is at least startLine + 2.
QStringList deletedLinesReport(int startLine, int endLine);

// The page after a merge, and where its marker lines stood before the old
// list was removed (indices from 0). The start marker line is still at
// startLine; the LinkList follows it.
struct MergedPage
{
    QStringList lines;
    int startLine = -1;
    int endLine = -1;
};

// Change File: merges the LinkList of the Setup in force into the local copy
// of its web page, ProgramFolder + Filename (`programFolder` ends with a
// separator).
//
// Commits pending edits of both tables, loads the page (split into lines,
// tabs as four spaces), reports every line that holds a marker, removes the
// lines between the start marker line and the end marker line, inserts the
// LinkList after the start marker line, and writes the page back with CR LF
// after every line. The page keeps its encoding: UTF-8 when its bytes are
// valid UTF-8, else Windows-1252 (with character references for what that
// cannot hold). Every step is reported in `lTrace`, the last one as
// "File change completed.: ". Returns the merged page for the File View.
//
// Throws wf::Error, and adds no "File change completed.: " line, when:
// - the page cannot be read: "Cannot open file <path>", no status line added;
// - no line holds the start marker, or no line below the start marker line
//   holds the end marker: the message names the marker and the page, which
//   is left untouched (the lines reporting the markers found are added);
// - the page cannot be written: "Cannot create file <path>"; the page stays
//   as it was, never half written.
MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace);

} // namespace wf
