#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace wf {

// The kinds of value a table field holds. Every field may also be without
// value (a null QVariant): a text then reads as empty, a yes/no as no.
enum class FieldKind { Text, YesNo, Integer };

struct FieldDef
{
    QString name;
    FieldKind kind;
    int width; // in characters, for Text fields; 0 otherwise
};

// The fields of the SettingsRecord (tSettings) and of an Item (tFiles), in
// their declared order. One table each, read by everyone who needs them.
const QList<FieldDef> &settingsFields();
const QList<FieldDef> &itemFields();

// The names of the fields, for reading and writing them: one constant per
// field, so that a name is written once, here beside the tables.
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
