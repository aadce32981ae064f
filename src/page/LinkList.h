#pragma once

#include <QStringList>
#include <QStringView>

#include <functional>

namespace wf {

class DataTable;

// The settings that shape the generated list, read from the SettingsRecord
// once per generation.
struct LinkListSettings
{
    struct TagPair
    {
        QString start;
        QString end;
        bool show = false;
    };

    TagPair pre; // start and show only
    TagPair section;
    TagPair title;
    TagPair version;
    TagPair date;
    TagPair notes;
    TagPair fileName;
    TagPair size;
    TagPair checksum; // after Size, for an item that has a checksum
    TagPair post;     // start and show only
    bool bulletItems = false;
    bool linksInTitle = false;
    bool useAltText = false;
    QString altLinkText;
    QString fileUrlPrefix;

    static LinkListSettings fromTable(const DataTable &tSettings);
};

// Receives the lines of the LinkList one at a time, in order; a line is valid
// only during the call.
using LinkListSink = std::function<void(QStringView line)>;

// The LinkList: the lines of HTML for the items of tFiles, walked from its
// first row to its last (the order the user chose). Each line is one entry,
// even when it holds line breaks (the notes line does). The tag texts are
// the user's own HTML and reach the page as they are, and so do the item's
// values that stand as text between them ("<b>" in a title stays bold).
// Only the item's file name inside href="..." is escaped: "&", "\"", "<"
// and ">" as entities, a blank and a control character (a line break among
// them) percent-encoded, so that no name can end the attribute, split the
// tag or add markup of its own. Linear in the size of the output; neither
// table is changed. writeLinkList hands the lines to `sink` as they are
// made, so that a list of any length can be written out without being
// held; buildLinkList collects them.
void writeLinkList(const LinkListSettings &settings, const DataTable &tFiles, const LinkListSink &sink);
QStringList buildLinkList(const LinkListSettings &settings, const DataTable &tFiles);

// The address of an item's file as the LinkList writes it inside
// href="...": FileURLPrefix and a "/" before the file name unless the item is
// Full, the name escaped as writeLinkList() says.
QString linkTarget(const QString &fileUrlPrefix, QStringView fileName, bool full);

// Why the LinkList cannot go into a page whose markers are `startTag` and
// `endTag`: one of its lines (its tabs as four spaces) holds a marker, which
// the next merge would take for the page's own marker line. The sentence
// names the item and its value that holds the marker ("The item "Alpha"
// holds the start marker "<!-- LINKSTART -->" in its notes: ..."), or the
// Setup's text that does. Empty when no line holds a marker.
QString listMarkerProblem(const LinkListSettings &settings, const DataTable &tFiles, const QString &startTag,
                          const QString &endTag);

// Inserts the LinkList of the Setup into `pageLines` right after the line
// `startLine` (from the top when it is -1), moving the lines behind it down
// in one step. Returns the index just past the last inserted line.
// The program does not call it: Change File streams the list into the page
// as it is written (writeLinkList, in mergeLinkList). It stays as the plain
// form of that insertion, the one reference the streaming path is checked
// against: both give the worked example's page byte for byte
// (tests/data/linklist/worked_example.html).
int GenerateLinkList(const DataTable &tSettings, const DataTable &tFiles, QStringList &pageLines, int startLine);

} // namespace wf
