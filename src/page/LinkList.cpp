#include "page/LinkList.h"

#include "model/DataTable.h"

#include <string>

namespace wf {

namespace {

// A tag pair's three fields; Pre and Post have no end field.
LinkListSettings::TagPair tagPair(const DataTable &t, QStringView start, QStringView end, QStringView show)
{
    LinkListSettings::TagPair pair;
    pair.start = t.text(start);
    if (!end.isEmpty())
        pair.end = t.text(end);
    pair.show = t.yesNo(show);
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

// What a character of an item's file name becomes inside href="...": the
// characters that would end the attribute or start markup as entities, and a
// blank or a control character (a line break would split the tag) as the
// address writes it, percent-encoded. Nothing for a character kept as it is.
QStringView hrefForm(char16_t c)
{
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'"':
        return u"&quot;";
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u' ':
        return u"%20";
    default:
        return QStringView();
    }
}

bool isControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Appends `name` as the value of an href attribute (see hrefForm()). A name
// with nothing to change, nearly every one, is appended in one piece.
void appendHrefValue(LineBuffer &line, QStringView name)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const QStringView form = hrefForm(c);
        if (form.isEmpty() && !isControl(c))
            continue;
        line += name.sliced(run, i - run);
        if (form.isEmpty())
            line += QLatin1Char('%') + QStringLiteral("%1").arg(unsigned(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            line += form;
        run = i + 1;
    }
    line += name.sliced(run);
}

// Appends the address of an item's file to the line under construction. The
// "/" test looks at the whole line so far, so an empty prefix still gives a
// target that begins with "/". The prefix is the Setup's own, as typed; the
// file name is the item's, and stays inside the attribute whatever it holds.
void appendLinkTarget(LineBuffer &line, const QString &prefix, QStringView fileName, bool full)
{
    if (!full) {
        line += prefix;
        if (!line.endsWith(u'/'))
            line += u"/";
    }
    appendHrefValue(line, fileName);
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
        : title(t.field(item::Title)), notes(t.field(item::Notes)), fileName(t.field(item::FileName)),
          full(t.field(item::Full)), size(t.field(item::Size)), date(t.field(item::Date)),
          version(t.field(item::Version)), section(t.field(item::Section)), checksum(t.field(item::Checksum))
    {}
    int title, notes, fileName, full, size, date, version, section, checksum;
};

} // namespace

LinkListSettings LinkListSettings::fromTable(const DataTable &t)
{
    LinkListSettings s;
    s.pre = tagPair(t, setting::PreTagStart, QStringView(), setting::PreTagShow);
    s.section = tagPair(t, setting::SectionTagStart, setting::SectionTagEnd, setting::SectionTagShow);
    s.title = tagPair(t, setting::TitleTagStart, setting::TitleTagEnd, setting::TitleTagShow);
    s.version = tagPair(t, setting::VersionTagStart, setting::VersionTagEnd, setting::VersionTagShow);
    s.date = tagPair(t, setting::DateTagStart, setting::DateTagEnd, setting::DateTagShow);
    s.notes = tagPair(t, setting::NotesTagStart, setting::NotesTagEnd, setting::NotesTagShow);
    s.fileName = tagPair(t, setting::FileNameTagStart, setting::FileNameTagEnd, setting::FileNameTagShow);
    s.size = tagPair(t, setting::SizeTagStart, setting::SizeTagEnd, setting::SizeTagShow);
    s.checksum = tagPair(t, setting::ChecksumTagStart, setting::ChecksumTagEnd, setting::ChecksumTagShow);
    s.post = tagPair(t, setting::PostTagStart, QStringView(), setting::PostTagShow);
    s.bulletItems = t.yesNo(setting::BulletItems);
    s.linksInTitle = t.yesNo(setting::LinksInTitle);
    s.useAltText = t.yesNo(setting::UseAltText);
    s.altLinkText = t.text(setting::AltLinkText);
    s.fileUrlPrefix = t.text(setting::FileURLPrefix);
    return s;
}

namespace {

// Where a line of the list comes from: the row of the item it was made for,
// or one of these for a line of the list's own.
enum LineSource : int { kPreLine = -1, kBulletLine = -2, kPostLine = -3 };

// The generation itself: hands each line to `sink` with its LineSource.
template<typename RowSink>
void generateLines(const LinkListSettings &s, const DataTable &tFiles, RowSink sink)
{
    const QString ulOpen = QStringLiteral("<ul>");
    const QString ulClose = QStringLiteral("</ul>");
    const QString anchorOpen = QStringLiteral("&nbsp;<a href=\"");
    const QString anchorMiddle = QStringLiteral("\">");
    const QString anchorClose = QStringLiteral("</a>");
    const ItemFieldIndex f(tFiles);

    LineBuffer line;
    int row = 0;
    const auto emitLine = [&] {
        sink(line.view(), row);
        line.clear();
    };

    if (s.pre.show)
        sink(s.pre.start, kPreLine);
    if (s.bulletItems)
        sink(ulOpen, kBulletLine);

    for (; row < tFiles.rowCount(); ++row) {
        const auto text = [&](int field) { return tFiles.rowText(row, field); };
        const QStringView fileName = text(f.fileName);
        const bool full = tFiles.rowValue(row, f.full).toBool();

        const QStringView section = text(f.section);
        if (s.section.show && !section.isEmpty()) {
            if (s.bulletItems)
                sink(ulClose, kBulletLine);
            line += s.section.start;
            line += section;
            line += s.section.end;
            emitLine();
            if (s.bulletItems)
                sink(ulOpen, kBulletLine);
        }
        if (s.bulletItems)
            sink(u"<li>", kBulletLine);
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
        // An item without a checksum (a link, an item from before checksums)
        // gets no empty "SHA-256: " line.
        if (s.checksum.show && !text(f.checksum).isEmpty())
            tagged(s.checksum, f.checksum);
        if (s.bulletItems)
            sink(u"</li>", kBulletLine);
    }

    if (s.bulletItems)
        sink(ulClose, kBulletLine);
    if (s.post.show)
        sink(s.post.start, kPostLine);
}

} // namespace

void writeLinkList(const LinkListSettings &s, const DataTable &tFiles, const LinkListSink &sink)
{
    generateLines(s, tFiles, [&](QStringView line, int) { sink(line); });
}

QString linkTarget(const QString &fileUrlPrefix, QStringView fileName, bool full)
{
    // After the opening quote of the href, as in the page: an empty prefix
    // still gives a "/".
    LineBuffer line;
    line += u"\"";
    appendLinkTarget(line, fileUrlPrefix, fileName, full);
    return line.view().sliced(1).toString();
}

QStringList buildLinkList(const LinkListSettings &s, const DataTable &tFiles)
{
    QStringList lines;
    lines.reserve(tFiles.rowCount() * 10 + 4);
    writeLinkList(s, tFiles, [&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

namespace {

// `text` as the page will hold it: every tab as four spaces.
QString asOnPage(QStringView text)
{
    QString onPage = text.toString();
    onPage.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return onPage;
}

// The item's values that reach its lines, with the words that name them.
struct NamedField
{
    QStringView name;
    QStringView words;
};
const NamedField kItemFields[] = {
    {item::Title, u"title"}, {item::Section, u"section"},    {item::Version, u"version"}, {item::Date, u"date"},
    {item::Notes, u"notes"}, {item::FileName, u"file name"}, {item::Size, u"size"},       {item::Checksum, u"checksum"},
};

// Who put `marker` into a line made for `source` (see LineSource), in words:
// an item's value, the Setup's own text, or both together.
QString markerOrigin(const LinkListSettings &s, const DataTable &tFiles, int source, QStringView kind,
                     const QString &marker)
{
    const QString quoted = QStringLiteral("%1 \"%2\"").arg(kind, marker);
    if (source == kPreLine)
        return QStringLiteral("The Setup's Pre tag holds the ") + quoted;
    if (source == kPostLine)
        return QStringLiteral("The Setup's Post tag holds the ") + quoted;
    if (source == kBulletLine)
        return QStringLiteral("The bullet list's tags hold the ") + quoted;
    const QString title = tFiles.rowText(source, tFiles.field(item::Title)).toString();
    for (const NamedField &field : kItemFields) {
        if (asOnPage(tFiles.rowText(source, tFiles.field(field.name))).contains(marker))
            return QStringLiteral("The item \"%1\" holds the %2 in its %3").arg(title, quoted, field.words);
    }
    if (s.useAltText && asOnPage(s.altLinkText).contains(marker))
        return QStringLiteral("The Setup's Alt. Link Text holds the ") + quoted;
    return QStringLiteral("The item \"%1\" and the Setup's tags make a line that holds the %2").arg(title, quoted);
}

} // namespace

QString listMarkerProblem(const LinkListSettings &s, const DataTable &tFiles, const QString &startTag,
                          const QString &endTag)
{
    QString problem;
    generateLines(s, tFiles, [&](QStringView line, int source) {
        if (!problem.isEmpty())
            return;
        // A marker holds no tab or line break, so the line can be looked at
        // whole, with its tabs as the page will hold them.
        const QString onPage = line.contains(QLatin1Char('\t')) ? asOnPage(line) : QString();
        const QStringView text = onPage.isNull() ? line : QStringView(onPage);
        const auto holds = [&](const QString &marker) { return !marker.isEmpty() && text.contains(marker); };
        if (holds(startTag))
            problem = markerOrigin(s, tFiles, source, u"start marker", startTag);
        else if (holds(endTag))
            problem = markerOrigin(s, tFiles, source, u"end marker", endTag);
    });
    if (problem.isEmpty())
        return problem;
    return problem + QStringLiteral(": a marker in the list would be taken for the page's own by the next Change "
                                    "File. Nothing was changed");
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
