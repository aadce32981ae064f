#include "page/LinkList.h"

#include "model/DataTable.h"

namespace wf {

namespace {

LinkListSettings::TagPair tagPair(const DataTable &t, const QString &property, bool hasEnd = true)
{
    LinkListSettings::TagPair pair;
    pair.start = t.text(QString(property + QStringLiteral("TagStart")));
    if (hasEnd)
        pair.end = t.text(QString(property + QStringLiteral("TagEnd")));
    pair.show = t.yesNo(QString(property + QStringLiteral("TagShow")));
    return pair;
}

// Appends the address of an item's file to the line under construction. The
// "/" test looks at the whole line so far, so an empty prefix still gives a
// target that begins with "/".
void appendLinkTarget(QString &line, const QString &prefix, const QString &fileName, bool full)
{
    if (!full) {
        line += prefix;
        if (!line.endsWith(QLatin1Char('/')))
            line += QLatin1Char('/');
    }
    line += fileName;
}

// The item fields the generator reads, resolved to their positions once.
struct ItemFieldIndex
{
    explicit ItemFieldIndex(const DataTable &t)
        : title(t.field(u"Title")), notes(t.field(u"Notes")), fileName(t.field(u"FileName")), full(t.field(u"Full")),
          size(t.field(u"Size")), date(t.field(u"Date")), version(t.field(u"Version")), section(t.field(u"Section"))
    {
    }
    int title, notes, fileName, full, size, date, version, section;
};

} // namespace

LinkListSettings LinkListSettings::fromTable(const DataTable &t)
{
    LinkListSettings s;
    s.pre = tagPair(t, QStringLiteral("Pre"), false);
    s.section = tagPair(t, QStringLiteral("Section"));
    s.title = tagPair(t, QStringLiteral("Title"));
    s.version = tagPair(t, QStringLiteral("Version"));
    s.date = tagPair(t, QStringLiteral("Date"));
    s.notes = tagPair(t, QStringLiteral("Notes"));
    s.fileName = tagPair(t, QStringLiteral("FileName"));
    s.size = tagPair(t, QStringLiteral("Size"));
    s.post = tagPair(t, QStringLiteral("Post"), false);
    s.bulletItems = t.yesNo(u"BulletItems");
    s.linksInTitle = t.yesNo(u"LinksInTitle");
    s.useAltText = t.yesNo(u"UseAltText");
    s.altLinkText = t.text(u"AltLinkText");
    s.fileUrlPrefix = t.text(u"FileURLPrefix");
    return s;
}

QStringList buildLinkList(const LinkListSettings &s, const DataTable &tFiles)
{
    const QString ulOpen = QStringLiteral("<ul>");
    const QString ulClose = QStringLiteral("</ul>");
    const QString anchorOpen = QStringLiteral("&nbsp;<a href=\"");
    const QString anchorMiddle = QStringLiteral("\">");
    const QString anchorClose = QStringLiteral("</a>");
    const ItemFieldIndex f(tFiles);

    QStringList lines;
    lines.reserve(tFiles.rowCount() * 9 + 4);

    if (s.pre.show)
        lines.append(s.pre.start);
    if (s.bulletItems)
        lines.append(ulOpen);

    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const auto text = [&](int field) { return DataTable::textOf(tFiles.rowValue(row, field)); };
        const QString fileName = text(f.fileName);
        const bool full = tFiles.rowValue(row, f.full).toBool();

        const QString section = text(f.section);
        if (s.section.show && !section.isEmpty()) {
            if (s.bulletItems)
                lines.append(ulClose);
            lines.append(s.section.start + section + s.section.end);
            if (s.bulletItems)
                lines.append(ulOpen);
        }
        if (s.bulletItems)
            lines.append(QStringLiteral("<li>"));
        if (s.title.show) {
            QString line = s.title.start;
            if (s.linksInTitle) {
                line += anchorOpen;
                appendLinkTarget(line, s.fileUrlPrefix, fileName, full);
                line += anchorMiddle + text(f.title) + anchorClose;
            } else {
                line += text(f.title);
            }
            lines.append(line + s.title.end);
        }
        if (s.version.show)
            lines.append(s.version.start + text(f.version) + s.version.end);
        if (s.date.show)
            lines.append(s.date.start + text(f.date) + s.date.end);
        if (s.notes.show) {
            // Each CR of a CR LF break gets "<br />" after it, so the break
            // shows on the page as well as in its source.
            QString notes = text(f.notes);
            notes.replace(QLatin1Char('\r'), QStringLiteral("\r<br />"));
            lines.append(s.notes.start + notes + s.notes.end);
        }
        if (s.fileName.show) {
            QString line = anchorOpen;
            appendLinkTarget(line, s.fileUrlPrefix, fileName, full);
            line += anchorMiddle + s.fileName.start + (s.useAltText ? s.altLinkText : fileName) + anchorClose +
                    s.fileName.end;
            lines.append(line);
        }
        if (s.size.show)
            lines.append(s.size.start + text(f.size) + s.size.end);
        if (s.bulletItems)
            lines.append(QStringLiteral("</li>"));
    }

    if (s.bulletItems)
        lines.append(ulClose);
    if (s.post.show)
        lines.append(s.post.start);
    return lines;
}

int GenerateLinkList(const DataTable &tSettings, const DataTable &tFiles, QStringList &pageLines, int startLine)
{
    const QStringList linkList = buildLinkList(LinkListSettings::fromTable(tSettings), tFiles);
    const qsizetype at = startLine + 1;
    // Open a gap of the right size once, then fill it: the tail of a large page
    // moves a single time, however many lines are inserted.
    pageLines.insert(at, linkList.size(), QString());
    std::copy(linkList.cbegin(), linkList.cend(), pageLines.begin() + at);
    return static_cast<int>(at + linkList.size());
}

} // namespace wf
