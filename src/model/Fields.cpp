#include "model/Fields.h"

namespace wf {

const QList<FieldDef> &settingsFields()
{
    static const QList<FieldDef> fields = {
        {QStringLiteral("StartTag"), FieldKind::Text, 40},
        {QStringLiteral("EndTag"), FieldKind::Text, 40},
        {QStringLiteral("Filename"), FieldKind::Text, 60},
        {QStringLiteral("URL"), FieldKind::Text, 120},
        {QStringLiteral("Directory"), FieldKind::Text, 120},
        {QStringLiteral("TitleTagStart"), FieldKind::Text, 100},
        {QStringLiteral("TitleTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("TitleTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("NotesTagStart"), FieldKind::Text, 100},
        {QStringLiteral("NotesTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("NotesTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("FileNameTagStart"), FieldKind::Text, 100},
        {QStringLiteral("FileNameTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("FileNameTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("SizeTagStart"), FieldKind::Text, 100},
        {QStringLiteral("SizeTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("SizeTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("DateTagStart"), FieldKind::Text, 100},
        {QStringLiteral("DateTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("DateTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("VersionTagStart"), FieldKind::Text, 100},
        {QStringLiteral("VersionTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("VersionTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("AltLinkText"), FieldKind::Text, 100},
        {QStringLiteral("UseAltText"), FieldKind::YesNo, 0},
        {QStringLiteral("LocalFileDirectory"), FieldKind::Text, 120},
        {QStringLiteral("SortDescend"), FieldKind::YesNo, 0},
        {QStringLiteral("LinksFile"), FieldKind::Text, 100},
        {QStringLiteral("FileOnServer"), FieldKind::YesNo, 0},
        {QStringLiteral("FTPUser"), FieldKind::Text, 60},
        {QStringLiteral("FTPPassword"), FieldKind::Text, 60},
        {QStringLiteral("FTPHost"), FieldKind::Text, 100},
        {QStringLiteral("FTPPassive"), FieldKind::YesNo, 0},
        {QStringLiteral("FileServerDir"), FieldKind::Text, 120},
        {QStringLiteral("LinksInTitle"), FieldKind::YesNo, 0},
        {QStringLiteral("BulletItems"), FieldKind::YesNo, 0},
        {QStringLiteral("PreTagStart"), FieldKind::Text, 100},
        {QStringLiteral("PreTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("PostTagStart"), FieldKind::Text, 100},
        {QStringLiteral("PostTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("SectionTagStart"), FieldKind::Text, 100},
        {QStringLiteral("SectionTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("SectionTagShow"), FieldKind::YesNo, 0},
        {QStringLiteral("FileURLPrefix"), FieldKind::Text, 100},
        {QStringLiteral("ChecksumTagStart"), FieldKind::Text, 100},
        {QStringLiteral("ChecksumTagEnd"), FieldKind::Text, 100},
        {QStringLiteral("ChecksumTagShow"), FieldKind::YesNo, 0},
    };
    return fields;
}

const QList<FieldDef> &itemFields()
{
    static const QList<FieldDef> fields = {
        {QStringLiteral("Order"), FieldKind::Integer, 0},
        {QStringLiteral("Title"), FieldKind::Text, 150},
        {QStringLiteral("Notes"), FieldKind::Text, 1000},
        {QStringLiteral("FileName"), FieldKind::Text, 150},
        {QStringLiteral("Full"), FieldKind::YesNo, 0},
        {QStringLiteral("Size"), FieldKind::Text, 150},
        {QStringLiteral("Date"), FieldKind::Text, 150},
        {QStringLiteral("Version"), FieldKind::Text, 150},
        {QStringLiteral("OldOrder"), FieldKind::Integer, 0},
        {QStringLiteral("Section"), FieldKind::Text, 120},
        // The SHA-256 of the item's file, in 64 hex digits.
        {QStringLiteral("Checksum"), FieldKind::Text, 64},
    };
    return fields;
}

QString cutToWidth(const QString &text, int width)
{
    const qsizetype length = cutLength(text, width);
    return length == text.size() ? text : text.left(length);
}

qsizetype cutLength(QStringView text, int width)
{
    // A code point takes one or two UTF-16 units, so a text of at most
    // `width` units never needs cutting.
    if (text.size() <= width)
        return text.size();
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
