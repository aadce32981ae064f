#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace wf {

// The kinds of value a table field holds. Every field may also be without
// value (a null QVariant): a text then reads as empty, a yes/no as no.
enum class FieldKind { Text, YesNo, Integer };

// A field as a DataTable holds it.
struct FieldDef
{
    QString name;
    FieldKind kind;
    int width; // in characters, for Text fields; 0 otherwise
};

// Whether and when a field's value is written to its file (the setup file
// for a setting, the items file for an item field).
enum class Stored {
    No,     // not in the file: reading leaves it as it was
    Always, // always written
    // Written only when yes; a file without it means no.
    WhenYes,
    // The FTP password, written scrambled.
    Scrambled,
    // Written only when it differs from a new Setup's default; a file
    // without it means the default. Fields added to the setup file after
    // the others (the Checksum tag trio): a Setup that does not use them
    // is written as before they existed.
    WhenNotDefault,
    // Written only when not empty: values many items do not have (Section,
    // Checksum), so that a file without them is written as before they
    // existed.
    WhenNotEmpty,
};

// The groups of the setup file, in the order in which they are written.
enum class SetupGroup { LinkFile, Ftp, LinkedItems, Tag, None };

// One field of the SettingsRecord (tSettings): what the table, the setup
// file and a new Setup make of it.
struct SettingField
{
    QStringView name;
    FieldKind kind;
    int width; // in characters, for Text fields; 0 otherwise
    Stored stored;
    SetupGroup group; // None when it is not stored
    int place;        // its element's place within its group, from 0
    // The element's name in the setup file when it differs from the field's.
    QStringView element;
    // The value of a new Setup; an invalid QVariant for a field that
    // SetDefaultSettings leaves without value. LocalFileDirectory depends
    // on the ProgramFolder and is filled in there.
    QVariant byDefault;

    QStringView elementName() const { return element.isEmpty() ? name : element; }
};

// The bands of the item grid, left to right (BandLayout gives their widths).
enum class ItemBand { None = -1, Order, Titles, Notes, Details };

// Where an item field stands in the item grid: its band, the text row it
// starts in, how many rows it spans, its declared width and its header.
struct GridCell
{
    ItemBand band = ItemBand::None; // None: not shown in the grid
    int row = 0;
    int rowSpan = 1;
    int width = 0;
    QStringView header;
};

// One field of an Item (tFiles): what the table, the items file and the
// item grid make of it. Its element in the items file has its name.
struct ItemField
{
    QStringView name;
    FieldKind kind;
    int width; // in characters, for Text fields; 0 otherwise
    Stored stored;
    GridCell grid;
};

// The three settings with which the generated list marks up one kind of
// line (an item property, or the Pre and Post lines), and the Tags tab's
// row for them: its label, a check box bound to `show`, a "Start" editor
// bound to `start` and, when `end` is not empty, an "End" editor.
struct TagTrio
{
    QStringView label;
    QStringView start;
    QStringView end;
    QStringView show;
};

// The schema of the two records: one table each, read by the tables, the
// two files, the defaults of a new Setup, the Tags tab and the item grid.
// Adding a field is adding its row here (and its name below), then its
// behaviour where it is used.
namespace fields {
// The SettingsRecord's fields, in their declared order.
const QList<SettingField> &settings();
// An Item's fields, in their declared order, which is also the order of
// their elements in the items file (where an empty "Image" stands before
// the first one not written always).
const QList<ItemField> &items();
// The tag trios, in the order in which the generated list emits their
// lines (the Tags tab's rows, top to bottom).
const QList<TagTrio> &tagTrios();
// The setting named `name` (letter case aside), or nullptr.
const SettingField *findSetting(QStringView name);
} // namespace fields

// The same fields as DataTable takes them.
const QList<FieldDef> &settingsFields();
const QList<FieldDef> &itemFields();

// The names of the fields: one constant per field, so that a name is
// written once, here beside the tables, and read by name where a field has
// a behaviour of its own.
namespace setting {
inline constexpr QStringView StartTag = u"StartTag";
inline constexpr QStringView EndTag = u"EndTag";
inline constexpr QStringView Filename = u"Filename";
inline constexpr QStringView URL = u"URL";
inline constexpr QStringView Directory = u"Directory";
inline constexpr QStringView TitleTagStart = u"TitleTagStart";
inline constexpr QStringView TitleTagEnd = u"TitleTagEnd";
inline constexpr QStringView TitleTagShow = u"TitleTagShow";
inline constexpr QStringView NotesTagStart = u"NotesTagStart";
inline constexpr QStringView NotesTagEnd = u"NotesTagEnd";
inline constexpr QStringView NotesTagShow = u"NotesTagShow";
inline constexpr QStringView FileNameTagStart = u"FileNameTagStart";
inline constexpr QStringView FileNameTagEnd = u"FileNameTagEnd";
inline constexpr QStringView FileNameTagShow = u"FileNameTagShow";
inline constexpr QStringView SizeTagStart = u"SizeTagStart";
inline constexpr QStringView SizeTagEnd = u"SizeTagEnd";
inline constexpr QStringView SizeTagShow = u"SizeTagShow";
inline constexpr QStringView DateTagStart = u"DateTagStart";
inline constexpr QStringView DateTagEnd = u"DateTagEnd";
inline constexpr QStringView DateTagShow = u"DateTagShow";
inline constexpr QStringView VersionTagStart = u"VersionTagStart";
inline constexpr QStringView VersionTagEnd = u"VersionTagEnd";
inline constexpr QStringView VersionTagShow = u"VersionTagShow";
inline constexpr QStringView AltLinkText = u"AltLinkText";
inline constexpr QStringView UseAltText = u"UseAltText";
inline constexpr QStringView LocalFileDirectory = u"LocalFileDirectory";
inline constexpr QStringView SortDescend = u"SortDescend";
inline constexpr QStringView LinksFile = u"LinksFile";
inline constexpr QStringView FileOnServer = u"FileOnServer";
inline constexpr QStringView FTPUser = u"FTPUser";
inline constexpr QStringView FTPPassword = u"FTPPassword";
inline constexpr QStringView FTPHost = u"FTPHost";
inline constexpr QStringView FTPPassive = u"FTPPassive";
inline constexpr QStringView FileServerDir = u"FileServerDir";
inline constexpr QStringView LinksInTitle = u"LinksInTitle";
inline constexpr QStringView BulletItems = u"BulletItems";
inline constexpr QStringView PreTagStart = u"PreTagStart";
inline constexpr QStringView PreTagShow = u"PreTagShow";
inline constexpr QStringView PostTagStart = u"PostTagStart";
inline constexpr QStringView PostTagShow = u"PostTagShow";
inline constexpr QStringView SectionTagStart = u"SectionTagStart";
inline constexpr QStringView SectionTagEnd = u"SectionTagEnd";
inline constexpr QStringView SectionTagShow = u"SectionTagShow";
inline constexpr QStringView FileURLPrefix = u"FileURLPrefix";
inline constexpr QStringView ChecksumTagStart = u"ChecksumTagStart";
inline constexpr QStringView ChecksumTagEnd = u"ChecksumTagEnd";
inline constexpr QStringView ChecksumTagShow = u"ChecksumTagShow";
// The release feed's file (beside the page, in the folder and on the
// server), its title, the page's public address, and whether the page's
// head links to the feed.
inline constexpr QStringView FeedFile = u"FeedFile";
inline constexpr QStringView FeedTitle = u"FeedTitle";
inline constexpr QStringView PublicURL = u"PublicURL";
inline constexpr QStringView FeedLinkInHead = u"FeedLinkInHead";
// Yes: the user chose not to be asked again before a log-on over plain FTP.
inline constexpr QStringView PlainFtpDontAsk = u"PlainFtpDontAsk";
} // namespace setting

namespace item {
inline constexpr QStringView Order = u"Order";
inline constexpr QStringView Title = u"Title";
inline constexpr QStringView Notes = u"Notes";
inline constexpr QStringView FileName = u"FileName";
inline constexpr QStringView Full = u"Full";
inline constexpr QStringView Size = u"Size";
inline constexpr QStringView Date = u"Date";
inline constexpr QStringView Version = u"Version";
inline constexpr QStringView OldOrder = u"OldOrder";
inline constexpr QStringView Section = u"Section";
inline constexpr QStringView Checksum = u"Checksum";
} // namespace item

// Cuts a text to at most `width` characters. Characters are counted as
// Unicode code points, so a character outside the Basic Multilingual Plane
// is never split in half.
QString cutToWidth(const QString &text, int width);
// The same cut, as the length in UTF-16 units of what is kept.
qsizetype cutLength(QStringView text, int width);

} // namespace wf
