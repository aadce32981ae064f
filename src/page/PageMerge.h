#pragma once

#include "base/Error.h"
#include "page/LineDiff.h"
#include "page/PageLines.h"

#include <QByteArray>
#include <QStringList>

namespace wf {

class DataTable;
class SessionLog;

// Merging the LinkList into the local copy of the web page: the command
// ChangeFile and its steps. A page is held as PageLines, its bytes and where
// its lines stand: lines end at CR LF, at a lone CR or at a lone LF, and a
// break at the very end starts no new line. (The fuzz check's reference,
// fuzz/ReferenceMerge.h, does the same merge on lines of text.)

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

// Looks for the two markers on every line of `page` (as pageOf() makes it),
// case-sensitively and anywhere in the line, in the page's encoding. The scan
// never stops early: the last line that holds a marker is the one that
// counts. An empty marker, or one the encoding cannot hold, is on no line.
MarkerScan scanMarkers(const PageLines &page, const QString &startTag, const QString &endTag);

// The lines of a page's bytes: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252, with every tab as four spaces. A byte order mark stays in
// the first line, as its character.
PageLines pageOf(QByteArray bytes);

// Whether the page file at `path` holds the start marker line and, below it,
// the end marker line: what Change File needs to put the list in place.
// Throws wf::Error "Cannot open file <path>" when it cannot be read. The
// page is read `blockSize` bytes of whole lines at a time: a quarter
// megabyte stays in the processor's cache while it is searched.
bool holdsListMarkers(const QString &path, const QString &startTag, const QString &endTag,
                      qsizetype blockSize = 256 << 10);

// The page file at `path`, as pageOf() makes it. Throws wf::Error "Cannot
// open file <path>" when it cannot be read.
PageLines readPageFile(const QString &path);

// What a merge did: where the marker lines stood before the old list was
// removed (indices from 0; the start marker line is still at startLine),
// whether the written page is UTF-8 throughout, and how the page's lines
// changed, the lines as loaded against the lines as written.
struct MergedPage
{
    int startLine = -1;
    int endLine = -1;
    bool utf8 = true;
    LineDiff changes;
};

// The failure of a merge that runs out of memory: "The page is too large to
// merge in the memory available: <path>".
Error pageTooLarge(const QString &path);

// The merge of Change File without writing anything: loads the page at
// `path`, reports the marker lines and the removed lines in `lTrace`, and
// returns the merged page. Fails as ChangeFile does, except that it never
// writes. Pending edits are not committed here.
MergedPage mergeLinkList(const QString &path, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace);

// Change File: merges the LinkList of the Setup in force into the local copy
// of its web page, ProgramFolder + Filename (`programFolder` ends with a
// separator).
//
// Commits pending edits of both tables, loads the page (split into lines,
// tabs as four spaces), reports every line that holds a marker, removes the
// lines between the start marker line and the end marker line, inserts the
// LinkList after the start marker line, and writes the page back with CR LF
// after every line. The lines kept are written as the bytes they were; the
// list is written in the charset the page declares (see listEncodingOf()),
// and a page that declares none keeps its own: UTF-8 when its bytes are
// valid UTF-8, Windows-1252 when they are not (with character references
// for what that cannot hold), and references alone for every character
// outside ASCII on a page of ASCII only. Every step is reported in `lTrace`, the last one as
// "File change completed.: ". Returns what the merge did, for the File View.
//
// The page is held in memory once, as its bytes; the merged page is written
// out as it is made, and only the lines between the markers (and three
// around them) are looked at one by one, so a page of any size takes little
// more memory than its own size.
//
// Throws wf::Error, and adds no "File change completed.: " line, when:
// - the page cannot be read: "Cannot open file <path>", no status line added;
// - no line holds the start marker, or no line below the start marker line
//   holds the end marker: the message names the marker and the page, which
//   is left untouched (the lines reporting the markers found are added);
// - a line of the LinkList would hold a marker (see listMarkerProblem()):
//   the page is not read, and the message is also added as a status line;
// - the page cannot be written: "Cannot create file <path>: <the system's
//   reason>"; the page stays as it was, never half written.
MergedPage ChangeFile(const QString &programFolder, DataTable &tSettings, DataTable &tFiles, SessionLog &lTrace);

// The text of the page file at `path` as the File View shows it: decoded
// as pageOf() decodes it, tabs as four spaces. Throws wf::Error "Cannot open
// file <path>" when it cannot be read.
QString readPageText(const QString &path);

} // namespace wf
