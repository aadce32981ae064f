/*
 * Builds an Atom feed from the rows of an item table and adds a link to that feed in a page's
 * head. readItemDate turns an item's Date text into a day, first with fixed English formats and
 * then with the given locale's formats; newestItemDate and writeReleaseFeed both rely on it.
 * writeReleaseFeed reads each row into an Entry and gives each entry a name-based UUID, numbered
 * in ascending Order. It then sorts the entries newest first and streams the XML, passing the
 * texts through xmlText. addFeedLink works on the page's raw bytes: it searches them read as
 * Latin-1 and writes the new line in ASCII, using attributeText.
 */
#include "page/ReleaseFeed.h"

#include "model/DataTable.h"
#include "model/Fields.h"
#include "page/LinkList.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamWriter>

#include <algorithm>

namespace wf {

namespace {

// The namespace of the entries' name-based UUIDs: Wrenfold's own, fixed
// once, so that an id never changes between versions of Wrenfold.
const QUuid kFeedNamespace(QStringLiteral("{5b0e8f8a-3c1d-4e6a-9f27-6d2c1b7a4e90}"));

// `text` without the characters XML 1.0 cannot hold.
QString xmlText(QStringView text)
{
    // The input's length is the most the result can hold, since characters are only ever dropped.
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a single character beyond the BMP, which XML
        // allows, so both halves are copied and the loop steps past the second. A lone surrogate
        // falls through and is dropped below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        // Dropped: lone surrogates, U+FFFE, U+FFFF and every C0 control except tab, LF and CR. For
        // example, "A", U+0001, "B" gives "AB", and NUL is dropped by the same test.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'))
            continue;
        kept += c;
    }
    return kept;
}

// The address a browser takes from an href attribute's text: its entities
// and character references resolved.
QString hrefAddress(const QString &attribute)
{
    // Matches decimal and hexadecimal character references and the five predefined entities,
    // lowercase only as written. Anything else, such as "&nbsp;" or "&AMP;", is copied as it
    // stands.
    static const QRegularExpression reference(
        QStringLiteral("&(?:#(\\d+)|#[xX]([0-9A-Fa-f]+)|(amp|quot|lt|gt|apos));"));
    static const QHash<QString, QString> named = {{QStringLiteral("amp"), QStringLiteral("&")},
                                                  {QStringLiteral("quot"), QStringLiteral("\"")},
                                                  {QStringLiteral("lt"), QStringLiteral("<")},
                                                  {QStringLiteral("gt"), QStringLiteral(">")},
                                                  {QStringLiteral("apos"), QStringLiteral("'")}};
    QString address;
    qsizetype from = 0;
    // Copies the text between references unchanged and replaces each reference in turn; from marks
    // where the previous match ended.
    for (auto it = reference.globalMatch(attribute); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        address += QStringView(attribute).sliced(from, match.capturedStart() - from);
        bool ok = false;
        char32_t code = 0;
        // toUInt sets ok to false for digits too large for an unsigned int, so such a reference is
        // kept literally below.
        if (match.hasCaptured(1))
            code = match.captured(1).toUInt(&ok, 10);
        else if (match.hasCaptured(2))
            code = match.captured(2).toUInt(&ok, 16);
        // A numeric reference is decoded only for a code point from 1 to 0x10FFFF, so "&#0;" or
        // "&#x110000;" stays as written. Example: "a.zip?x=1&amp;y=2" gives "a.zip?x=1&y=2", and
        // "&#233;" gives "é".
        if (match.hasCaptured(3))
            address += named.value(match.captured(3));
        else if (ok && code > 0 && code <= 0x10FFFF)
            address += QString::fromUcs4(&code, 1);
        else
            address += match.captured(0);
        from = match.capturedEnd();
    }
    // The text after the last reference, or the whole attribute when it has none.
    address += QStringView(attribute).sliced(from);
    return address;
}

QString atomTime(const QDateTime &time)
{
    // Always written in UTC with a literal Z. Midnight UTC of 7 March 2025 gives
    // "2025-03-07T00:00:00Z" whatever the machine's time zone.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QDateTime startOf(const QDate &day)
{
    // Both the feed's and the entries' updated times come from this, so they never depend on the
    // local zone.
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

// One item as the feed shows it.
struct Entry
{
    // Row index in tFiles, kept so the cells can still be read after the entries are sorted.
    int row = 0;
    qint64 order = 0;
    // Empty when readItemDate cannot read the row's Date.
    std::optional<QDate> date;
    QString link; // the page's href text; empty for an item without a file
    // "urn:uuid:" plus a version 5 UUID, set in the id pass before the entries are sorted.
    QString id;
};

} // namespace

std::optional<QDate> readItemDate(QStringView date, const QLocale &locale)
{
    // Surrounding spaces are trimmed, and a blank Date reads as no date.
    const QString text = date.trimmed().toString();
    if (text.isEmpty())
        return std::nullopt;
    // The fixed formats are read with the C locale, so their month names are English ones. The
    // first format that yields a valid date wins, before the given locale is tried.
    const QLocale c = QLocale::c();
    for (const char *format :
         {"yyyy-MM-dd", "d MMMM yyyy", "MMMM d, yyyy", "d MMM yyyy", "MMM d, yyyy", "dd.MM.yyyy"}) {
        const QDate day = c.toDate(text, QString::fromLatin1(format));
        if (day.isValid())
            return day;
    }
    // The short format is tried before the long one, so a text both can read takes the short
    // reading.
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QString format = locale.dateFormat(type);
        QDate day = locale.toDate(text, format);
        if (!day.isValid())
            continue;
        // Qt reads "yy" as a year of the 1900s.
        if (!format.contains(QLatin1String("yyyy")) && day.year() < 1970)
            day = day.addYears(100);
        // Example: a short format "dd/MM/yy" reads "07/03/05" as 1905, which becomes 2005;
        // "07/03/85" stays 1985.
        return day;
    }
    return std::nullopt;
}

std::optional<QDate> newestItemDate(const DataTable &tFiles, const QLocale &locale)
{
    // Rows whose Date cannot be read are skipped, so a table with no readable Date gives nothing.
    const int dateField = tFiles.field(item::Date);
    std::optional<QDate> newest;
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const std::optional<QDate> day = readItemDate(tFiles.rowText(row, dateField), locale);
        // Only a strictly later day replaces the newest found so far.
        if (day && (!newest || *day > *newest))
            newest = day;
    }
    return newest;
}

QByteArray writeReleaseFeed(const DataTable &tFiles, const ReleaseFeedSettings &settings)
{
    // Field indices are looked up once, before the row loop.
    const int title = tFiles.field(item::Title);
    const int version = tFiles.field(item::Version);
    const int notes = tFiles.field(item::Notes);
    const int fileName = tFiles.field(item::FileName);
    const int full = tFiles.field(item::Full);
    const int size = tFiles.field(item::Size);
    const int checksum = tFiles.field(item::Checksum);
    const int orderField = tFiles.field(item::Order);
    const int dateField = tFiles.field(item::Date);

    QList<Entry> entries;
    bool allDated = true;
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        Entry entry;
        entry.row = row;
        entry.order = tFiles.rowValue(row, orderField).toLongLong();
        entry.date = readItemDate(tFiles.rowText(row, dateField), settings.locale);
        // A single unreadable Date makes the sort below order every entry by Order. Dated and
        // undated items are therefore never compared by different keys.
        allDated = allDated && entry.date.has_value();
        const QStringView name = tFiles.rowText(row, fileName);
        // An empty FileName leaves link empty. Such an item takes its Order as its identity and
        // links to the page.
        if (!name.isEmpty())
            entry.link = linkTarget(settings.linkPrefix, name, tFiles.rowValue(row, full).toBool());
        entries << entry;
    }
    // The ids. Items of one link are told apart in the order they were
    // added (by Order, lowest first), so that the first keeps its id when
    // another one is added.
    QList<Entry *> byAge;
    // byAge holds pointers into entries, so entries must not grow or be reordered until every id
    // is set.
    for (Entry &entry : entries)
        byAge << &entry;
    // The sort is stable, so items of equal Order keep their row order when they are numbered.
    std::stable_sort(byAge.begin(), byAge.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });
    QHash<QString, int> seen; // how often each identity was given so far
    for (Entry *entry : std::as_const(byAge)) {
        // What identifies the item: where its file is published, which
        // editing its words does not change; its Order when it has no file.
        QString identity = QStringLiteral("item\n") + settings.pageUrl + QLatin1Char('\n') +
                           (entry->link.isEmpty() ? QStringLiteral("order:%1").arg(entry->order)
                                                  : QStringLiteral("link:") + entry->link);
        // Example: two items link "tool.zip", with Orders 3 and 7. Order 3 counts 1 and keeps the
        // plain identity; Order 7 counts 2 and gets "#2", so adding the second item leaves the
        // first one's UUID as it was. An item with no file and Order 5 has an identity ending in
        // "order:5".
        const int count = ++seen[identity];
        if (count > 1)
            identity += QStringLiteral("#%1").arg(count);
        // A version 5 UUID is a hash of the namespace and the name, so the same page address and
        // link give the same id on every run.
        entry->id =
            QStringLiteral("urn:uuid:") + QUuid::createUuidV5(kFeedNamespace, identity).toString(QUuid::WithoutBraces);
    }

    // Newest first; the row keeps equal ones in the list's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        // date is dereferenced only when allDated holds, which guarantees every entry has one. The
        // newer day comes first. Equal days, and all entries when any Date is unreadable, go by
        // Order, highest first.
        if (allDated && *a.date != *b.date)
            return *a.date > *b.date;
        return a.order > b.order;
    });

    // Reads the Dates again with the same locale, so the result is the newest of the dates already
    // stored in entries.
    const std::optional<QDate> newest = newestItemDate(tFiles, settings.locale);
    QDateTime updated = newest ? startOf(*newest) : settings.updated;
    // An invalid settings.updated falls back to the epoch, never to the current time, so equal
    // input gives equal bytes.
    if (!updated.isValid())
        updated = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The indentation is part of the returned bytes, so changing it changes every feed's output.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("feed"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    // Without a page address, the feed has neither xml:base nor a link to the page.
    if (!settings.pageUrl.isEmpty())
        xml.writeAttribute(QStringLiteral("xml:base"), xmlText(settings.pageUrl));
    xml.writeTextElement(QStringLiteral("title"), xmlText(settings.title));
    // The feed's id depends on the page address alone, so it stays the same while the items
    // change.
    xml.writeTextElement(QStringLiteral("id"),
                         QStringLiteral("urn:uuid:") +
                             QUuid::createUuidV5(kFeedNamespace, QStringLiteral("feed\n") + settings.pageUrl)
                                 .toString(QUuid::WithoutBraces));
    // This is the newest item's day at midnight UTC, else the setting, else the epoch, as chosen
    // above.
    xml.writeTextElement(QStringLiteral("updated"), atomTime(updated));
    if (!settings.pageUrl.isEmpty()) {
        xml.writeEmptyElement(QStringLiteral("link"));
        xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text/html"));
        xml.writeAttribute(QStringLiteral("href"), xmlText(settings.pageUrl));
    }
    xml.writeStartElement(QStringLiteral("author"));
    xml.writeTextElement(QStringLiteral("name"), xmlText(settings.title));
    xml.writeEndElement();

    for (const Entry &entry : std::as_const(entries)) {
        // Each call copies the cell's text out of the table for this entry's row.
        const auto text = [&](int field) { return tFiles.rowText(entry.row, field).toString(); };

        xml.writeStartElement(QStringLiteral("entry"));
        QString heading = text(title);
        // Example: title "Tool" and version "1.2.3" give "Tool 1.2.3"; an empty version leaves the
        // title alone.
        if (!text(version).isEmpty())
            heading += QLatin1Char(' ') + text(version);
        xml.writeTextElement(QStringLiteral("title"), xmlText(heading));
        xml.writeTextElement(QStringLiteral("id"), entry.id);
        xml.writeTextElement(QStringLiteral("updated"), atomTime(entry.date ? startOf(*entry.date) : updated));
        // link is the page's href text, with its references still encoded. The writer escapes
        // attribute values itself, so the text is decoded first to avoid "&amp;amp;". An item
        // without a file links to the page, and gets no link at all when the page address is
        // empty.
        const QString href = entry.link.isEmpty() ? settings.pageUrl : hrefAddress(entry.link);
        if (!href.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("link"));
            xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
            xml.writeAttribute(QStringLiteral("href"), xmlText(href));
        }
        QStringList summary;
        if (!text(size).isEmpty())
            summary << QStringLiteral("Size: %1").arg(text(size));
        if (!text(checksum).isEmpty())
            summary << QStringLiteral("SHA-256: %1").arg(text(checksum));
        // Example: size "12 MB" plus a checksum give "Size: 12 MB, SHA-256: " followed by the
        // checksum. With neither value present, there is no summary element.
        if (!summary.isEmpty())
            xml.writeTextElement(QStringLiteral("summary"), xmlText(summary.join(QStringLiteral(", "))));
        if (!text(notes).isEmpty()) {
            QString html = text(notes);
            // "\r\n" is replaced before a lone "\r", so a CRLF yields one break, not two.
            html.replace(QStringLiteral("\r\n"), QStringLiteral("<br />\n"));
            html.replace(QLatin1Char('\r'), QStringLiteral("<br />\n"));
            xml.writeStartElement(QStringLiteral("content"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("html"));
            // writeCharacters escapes the markup, and Atom's type="html" expects the HTML to be
            // held as escaped text.
            xml.writeCharacters(xmlText(html));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

// `text` as an attribute's value that reads the same in every charset.
QByteArray attributeText(QStringView text)
{
    QByteArray out;
    // toUcs4 joins surrogate pairs, so a character beyond the BMP becomes a single reference; for
    // example, U+1F600 gives "&#128512;".
    for (const char32_t c : xmlText(text).toUcs4()) {
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        // Apostrophes are left as they are because the value goes between double quotes. Each
        // non-ASCII character becomes a reference, such as "é" to "&#233;", so the output bytes
        // are ASCII only.
        default:
            if (c < 0x80)
                out += char(c);
            else
                out += "&#" + QByteArray::number(uint(c)) + ';';
        }
    }
    return out;
}

} // namespace

FeedLink addFeedLink(QByteArray &page, const QString &title, const QString &href)
{
    static const QRegularExpression headEnd(QStringLiteral("</head\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression atomLink(QStringLiteral("<link\\b[^>]*application/atom\\+xml[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alternate(QStringLiteral("\\brel\\s*=\\s*[\"']?alternate\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The markup is ASCII in every charset a page may have: it is looked
    // for in the bytes read as Latin-1, whose offsets are the bytes'.
    const QString text = QString::fromLatin1(page);
    // Only the first </head> counts; the head that is searched is everything before it.
    const QRegularExpressionMatch end = headEnd.match(text);
    if (!end.hasMatch())
        return FeedLink::NoHead;
    const QStringView head = QStringView(text).first(end.capturedStart());
    for (QRegularExpressionMatchIterator links = atomLink.globalMatch(head); links.hasNext();) {
        // Any link tag that names application/atom+xml and has rel alternate, in either attribute
        // order, counts as present, whatever its title or href.
        if (alternate.match(links.next().captured()).hasMatch())
            return FeedLink::Present;
    }
    // Walks back over spaces and tabs before </head> to find whether it starts its line. page and
    // text share offsets, so page's bytes can be tested directly.
    qsizetype lineStart = end.capturedStart();
    while (lineStart > 0 && (page.at(lineStart - 1) == ' ' || page.at(lineStart - 1) == '\t'))
        --lineStart;
    const bool ownLine = lineStart == 0 || page.at(lineStart - 1) == '\n' || page.at(lineStart - 1) == '\r';
    // A page that contains any CRLF gets CRLF; any other page gets LF.
    const QByteArray eol = page.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const QByteArray line = "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"" + attributeText(title) +
                            "\" href=\"" + attributeText(href) + "\" />";
    // Example: "\n  </head>" gets the line plus eol before the indent, so </head> keeps its
    // indent. "<title>x</title></head>" gets eol, the line and eol, inserted right before </head>.
    if (ownLine)
        page.insert(lineStart, line + eol);
    else
        page.insert(end.capturedStart(), eol + line + eol);
    return FeedLink::Added;
}

} // namespace wf
