#include "page/LinkList.h"

#include "model/DataTable.h"

#include <string>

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

// The line under construction, one buffer for every line of the list, so
// that a line costs no allocation of its own.
class LineBuffer
{
public:
    LineBuffer &operator+=(QStringView text)
    {
        m_text.append(text.utf16(), static_cast<std::size_t>(text.size()));
        return *this;
    }
    bool endsWith(char16_t c) const { return !m_text.empty() && m_text.back() == c; }
    QStringView view() const { return QStringView(m_text.data(), static_cast<qsizetype>(m_text.size())); }
    void clear() { m_text.clear(); }

private:
    std::u16string m_text;
};

// Appends the address of an item's file to the line under construction. The
// "/" test looks at the whole line so far, so an empty prefix still gives a
// target that begins with "/".
void appendLinkTarget(LineBuffer &line, const QString &prefix, QStringView fileName, bool full)
{
    if (!full) {
        line += prefix;
        if (!line.endsWith(u'/'))
            line += u"/";
    }
    line += fileName;
}

// Appends notes with "<br />" after each CR: each CR LF break of the notes
// shows on the page as well as in its source.
void appendNotes(LineBuffer &line, QStringView notes)
{
    for (qsizetype cr; (cr = notes.indexOf(QLatin1Char('\r'))) >= 0; notes = notes.sliced(cr + 1)) {
        line += notes.first(cr + 1);
        line += u"<br />";
    }
    line += notes;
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

void writeLinkList(const LinkListSettings &s, const DataTable &tFiles, const LinkListSink &sink)
{
    const QString ulOpen = QStringLiteral("<ul>");
    const QString ulClose = QStringLiteral("</ul>");
    const QString anchorOpen = QStringLiteral("&nbsp;<a href=\"");
    const QString anchorMiddle = QStringLiteral("\">");
    const QString anchorClose = QStringLiteral("</a>");
    const ItemFieldIndex f(tFiles);

    LineBuffer line;
    const auto emitLine = [&] {
        sink(line.view());
        line.clear();
    };

    if (s.pre.show)
        sink(s.pre.start);
    if (s.bulletItems)
        sink(ulOpen);

    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const auto text = [&](int field) { return tFiles.rowText(row, field); };
        const QStringView fileName = text(f.fileName);
        const bool full = tFiles.rowValue(row, f.full).toBool();

        const QStringView section = text(f.section);
        if (s.section.show && !section.isEmpty()) {
            if (s.bulletItems)
                sink(ulClose);
            line += s.section.start;
            line += section;
            line += s.section.end;
            emitLine();
            if (s.bulletItems)
                sink(ulOpen);
        }
        if (s.bulletItems)
            sink(u"<li>");
        if (s.title.show) {
            line += s.title.start;
            if (s.linksInTitle) {
                line += anchorOpen;
                appendLinkTarget(line, s.fileUrlPrefix, fileName, full);
                line += anchorMiddle;
                line += text(f.title);
                line += anchorClose;
            } else {
                line += text(f.title);
            }
            line += s.title.end;
            emitLine();
        }
        const auto tagged = [&](const LinkListSettings::TagPair &tag, int field) {
            line += tag.start;
            line += text(field);
            line += tag.end;
            emitLine();
        };
        if (s.version.show)
            tagged(s.version, f.version);
        if (s.date.show)
            tagged(s.date, f.date);
        if (s.notes.show) {
            line += s.notes.start;
            appendNotes(line, text(f.notes));
            line += s.notes.end;
            emitLine();
        }
        if (s.fileName.show) {
            line += anchorOpen;
            appendLinkTarget(line, s.fileUrlPrefix, fileName, full);
            line += anchorMiddle;
            line += s.fileName.start;
            line += s.useAltText ? QStringView(s.altLinkText) : fileName;
            line += anchorClose;
            line += s.fileName.end;
            emitLine();
        }
        if (s.size.show)
            tagged(s.size, f.size);
        if (s.bulletItems)
            sink(u"</li>");
    }

    if (s.bulletItems)
        sink(ulClose);
    if (s.post.show)
        sink(s.post.start);
}

QStringList buildLinkList(const LinkListSettings &s, const DataTable &tFiles)
{
    QStringList lines;
    lines.reserve(tFiles.rowCount() * 9 + 4);
    writeLinkList(s, tFiles, [&](QStringView line) { lines.append(line.toString()); });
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
