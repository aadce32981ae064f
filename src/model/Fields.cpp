/*
 * Builds the schema of the settings record and of an item once, on first call, in function-local
 * statics, and returns references to them that stay valid for the rest of the run. The DataTable
 * field lists are derived from those rows in the same order, so a field has the same index in the
 * schema list and in the table built from it. findSetting scans the settings rows by name.
 * cutToWidth relies on cutLength to cut a text at a count of code points rather than of UTF-16
 * units.
 */
#include "model/Fields.h"

#include "model/SetupDefaults.h"

namespace wf {

// Each group's places run from 0 without a gap: LinkFile 0 to 14, Ftp 0 to 4, LinkedItems 0 to 2
// and Tag 0 to 27. So a setting's place, not its row's position here, gives its order within its
// group.
const QList<SettingField> &fields::settings()
{
    using enum FieldKind;
    using enum Stored;
    using enum SetupGroup;
    // name, kind, width, stored, group, place in the group, element (when
    // not the name), default
    static const QList<SettingField> list = [] {
        const QString web = QString::fromLatin1(kExampleWebHost);
        const QString three = QStringLiteral("   ");
        // br ends several tags on its own, and SizeTagEnd takes it twice, giving "<br /><br />".
        const QString br = QStringLiteral("<br />");
        const QString prefix = QStringLiteral("http://") + web + QStringLiteral("/Files/");
        // An empty element ({}) makes elementName() fall back to the field's own name in the setup
        // file. Six rows give an element of their own.
        return QList<SettingField>{
            {setting::StartTag, Text, 40, Always, LinkFile, 2, u"FindStartTag", QStringLiteral("<!-- LINKSTART -->")},
            {setting::EndTag, Text, 40, Always, LinkFile, 3, u"FindEndTag", QStringLiteral("<!-- LINKEND -->")},
            {setting::Filename, Text, 60, Always, LinkFile, 0, u"FileName", QStringLiteral("Files.html")},
            {setting::URL, Text, 120, Always, LinkFile, 5, u"PreviewURL", web + QStringLiteral("/Files.html")},
            {setting::Directory, Text, 120, Always, LinkedItems, 1, u"ServerFileDirectory", QStringLiteral("Files")},
            {setting::TitleTagStart, Text, 100, Always, Tag, 0, {}, QStringLiteral("<strong>")},
            {setting::TitleTagEnd, Text, 100, Always, Tag, 1, {}, QStringLiteral("</strong>")},
            {setting::TitleTagShow, YesNo, 0, Always, Tag, 2, {}, true},
            {setting::NotesTagStart, Text, 100, Always, Tag, 3, {}, QString()},
            {setting::NotesTagEnd, Text, 100, Always, Tag, 4, {}, br},
            {setting::NotesTagShow, YesNo, 0, Always, Tag, 5, {}, true},
            {setting::FileNameTagStart, Text, 100, Always, Tag, 6, {}, QString()},
            {setting::FileNameTagEnd, Text, 100, Always, Tag, 7, {}, QStringLiteral("</a>")},
            {setting::FileNameTagShow, YesNo, 0, Always, Tag, 8, {}, true},
            {setting::SizeTagStart, Text, 100, Always, Tag, 9, {}, QString()},
            {setting::SizeTagEnd, Text, 100, Always, Tag, 10, {}, br + br},
            {setting::SizeTagShow, YesNo, 0, Always, Tag, 11, {}, true},
            {setting::DateTagStart, Text, 100, Always, Tag, 12, {}, three},
            {setting::DateTagEnd, Text, 100, Always, Tag, 13, {}, br},
            {setting::DateTagShow, YesNo, 0, Always, Tag, 14, {}, true},
            {setting::VersionTagStart, Text, 100, Always, Tag, 15, {}, three},
            {setting::VersionTagEnd, Text, 100, Always, Tag, 16, {}, QString()},
            {setting::VersionTagShow, YesNo, 0, Always, Tag, 17, {}, true},
            {setting::AltLinkText, Text, 100, Always, LinkFile, 4, {}, QStringLiteral("Click here to Download Now")},
            {setting::UseAltText, YesNo, 0, WhenYes, LinkFile, 9, {}, false},
            {setting::LocalFileDirectory, Text, 120, Always, LinkedItems, 0, {}, QVariant()},
            {setting::SortDescend, YesNo, 0, WhenYes, LinkFile, 10, {}, false},
            {setting::LinksFile, Text, 100, No, None, 0, {}, QVariant()},
            {setting::FileOnServer, YesNo, 0, Always, LinkFile, 6, {}, false},
            {setting::FTPUser, Text, 60, Always, Ftp, 0, {}, QString::fromLatin1(kPlaceholderUser)},
            {setting::FTPPassword, Text, 60, Scrambled, Ftp, 1, {}, QString::fromLatin1(kPlaceholderPassword)},
            {setting::FTPHost, Text, 100, Always, Ftp, 2, {}, QString::fromLatin1(kExampleFtpHost)},
            {setting::FTPPassive, YesNo, 0, Always, Ftp, 3, {}, true},
            {setting::FileServerDir, Text, 120, Always, LinkFile, 1, u"ServerDirectory", QString()},
            {setting::LinksInTitle, YesNo, 0, Always, LinkFile, 7, {}, false},
            {setting::BulletItems, YesNo, 0, Always, LinkFile, 8, {}, false},
            {setting::PreTagStart, Text, 100, Always, Tag, 21, {}, QString()},
            {setting::PreTagShow, YesNo, 0, Always, Tag, 22, {}, false},
            {setting::PostTagStart, Text, 100, Always, Tag, 23, {}, QString()},
            {setting::PostTagShow, YesNo, 0, Always, Tag, 24, {}, false},
            // A new Setup generates no section headings.
            {setting::SectionTagStart, Text, 100, Always, Tag, 18, {}, QVariant()},
            {setting::SectionTagEnd, Text, 100, Always, Tag, 19, {}, QVariant()},
            {setting::SectionTagShow, YesNo, 0, Always, Tag, 20, {}, QVariant()},
            {setting::FileURLPrefix, Text, 100, Always, LinkedItems, 2, {}, prefix},
            {setting::ChecksumTagStart, Text, 100, WhenNotDefault, Tag, 25, {}, QStringLiteral("SHA-256: ")},
            {setting::ChecksumTagEnd, Text, 100, WhenNotDefault, Tag, 26, {}, br},
            {setting::ChecksumTagShow, YesNo, 0, WhenNotDefault, Tag, 27, {}, false},
            // The release feed: written beside the page when FeedFile names it.
            {setting::FeedFile, Text, 60, WhenNotDefault, LinkFile, 11, {}, QString()},
            {setting::FeedTitle, Text, 100, WhenNotDefault, LinkFile, 12, {}, QString()},
            {setting::PublicURL, Text, 120, WhenNotDefault, LinkFile, 13, {}, QString()},
            {setting::FeedLinkInHead, YesNo, 0, WhenNotDefault, LinkFile, 14, {}, false},
            {setting::PlainFtpDontAsk, YesNo, 0, WhenYes, Ftp, 4, {}, false},
        };
    }();
    return list;
}

// In the grid, Order and Notes span all three text rows. Titles stacks Title, then Section, then
// FileName beside Full, and Details stacks Version, then Date, then Size beside Checksum.
// OldOrder's empty cell leaves its band None, so it has no column, and as Stored No it is not in
// the items file.
const QList<ItemField> &fields::items()
{
    using enum FieldKind;
    using enum Stored;
    using enum ItemBand;
    // name, kind, width, stored, {band, row, rows spanned, width, header}
    static const QList<ItemField> list = {
        {item::Order, Integer, 0, Always, {Order, 0, 3, 37, u"Order"}},
        {item::Title, Text, 150, Always, {Titles, 0, 1, 200, u"Title"}},
        {item::Notes, Text, 1000, Always, {Notes, 0, 3, 234, u"Notes"}},
        {item::FileName, Text, 150, Always, {Titles, 2, 1, 200, u"File/Link"}},
        {item::Full, YesNo, 0, Always, {Titles, 2, 1, 30, u"Full"}},
        {item::Size, Text, 150, Always, {Details, 2, 1, 70, u"Size"}},
        {item::Date, Text, 150, Always, {Details, 1, 1, 200, u"Date"}},
        {item::Version, Text, 150, Always, {Details, 0, 1, 200, u"Version"}},
        {item::OldOrder, Integer, 0, No, {}},
        {item::Section, Text, 120, WhenNotEmpty, {Titles, 1, 1, 200, u"Section"}},
        // The SHA-256 of the item's file, in 64 hex digits.
        {item::Checksum, Text, 64, WhenNotEmpty, {Details, 2, 1, 130, u"Checksum"}},
    };
    return list;
}

// Pre and Post have an empty end, so their Tags rows get no End editor. Every setting named here
// has a row in settings().
const QList<TagTrio> &fields::tagTrios()
{
    using namespace setting;
    static const QList<TagTrio> list = {
        {u"Pre", PreTagStart, {}, PreTagShow},
        {u"Section", SectionTagStart, SectionTagEnd, SectionTagShow},
        {u"Title", TitleTagStart, TitleTagEnd, TitleTagShow},
        {u"Version", VersionTagStart, VersionTagEnd, VersionTagShow},
        {u"Date", DateTagStart, DateTagEnd, DateTagShow},
        {u"Notes", NotesTagStart, NotesTagEnd, NotesTagShow},
        {u"File/Link", FileNameTagStart, FileNameTagEnd, FileNameTagShow},
        {u"Size", SizeTagStart, SizeTagEnd, SizeTagShow},
        {u"Checksum", ChecksumTagStart, ChecksumTagEnd, ChecksumTagShow},
        {u"Post", PostTagStart, {}, PostTagShow},
    };
    return list;
}

// A linear scan in declared order. The pointer returned points into the static list, so it stays
// valid after the call. No two setting names are equal, so at most one row matches.
const SettingField *fields::findSetting(QStringView name)
{
    for (const SettingField &field : settings()) {
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

namespace {

// Keeps only what DataTable takes (the name as an owned QString, the kind and the width). It adds
// one entry per row, in the rows' order.
template<typename Row>
QList<FieldDef> tableFields(const QList<Row> &rows)
{
    QList<FieldDef> list;
    for (const Row &row : rows)
        list.append({row.name.toString(), row.kind, row.width});
    return list;
}

} // namespace

const QList<FieldDef> &settingsFields()
{
    // Built from the schema on the first call; every later call returns the same list.
    static const QList<FieldDef> list = tableFields(fields::settings());
    return list;
}

const QList<FieldDef> &itemFields()
{
    static const QList<FieldDef> list = tableFields(fields::items());
    return list;
}

QString cutToWidth(const QString &text, int width)
{
    const qsizetype length = cutLength(text, width);
    // Returns the text as it is when cutLength keeps every unit, and its leading part otherwise.
    return length == text.size() ? text : text.left(length);
}

// An empty text gives 0, and a width of 0 or below cuts any non-empty text to 0.
qsizetype cutLength(QStringView text, int width)
{
    // A code point takes one or two UTF-16 units, so a text of at most
    // `width` units never needs cutting.
    if (text.size() <= width)
        return text.size();
    // Counts code points until `width` of them are counted. With width 2 and the units "a", a
    // surrogate pair, "b", the "a" brings pos to 1 and the pair to 3, so 3 is returned and the
    // pair stays whole. A high surrogate without a low one after it counts alone.
    qsizetype pos = 0;
    int count = 0;
    while (pos < text.size() && count < width) {
        if (text.at(pos).isHighSurrogate() && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate())
            pos += 2;
        else
            pos += 1;
        ++count;
    }
    return pos;
}

} // namespace wf
