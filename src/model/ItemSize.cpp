/*
 * Reads the Size texts of a list of items to learn how the list writes sizes, so that a new size
 * is written the same way. ItemSize::parse turns one text into an integer of its digits, a decimal
 * count, a power and the unit, gap and point as written. SizeStyle::of parses every row and keeps
 * the most used spelling of each. SizeStyle::write renders a byte count in that style, always in
 * powers of 1024.
 */
#include "model/ItemSize.h"

#include "model/DataTable.h"
#include "model/Fields.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace wf {

namespace {

constexpr int kPowers = 5; // bytes, K, M, G, T
constexpr int kMostDecimals = 6;

// The power a unit stands for; -1 for a word that is no unit.
int powerOf(const QString &unit)
{
    // Letter case is ignored, and an empty unit means a bare count of bytes. "KiB" gives 1, "mb"
    // gives 2 and "T" gives 4, while "kbit" and "bits" give -1.
    const QString u = unit.toLower();
    if (u.isEmpty() || u == u"b" || u == u"byte" || u == u"bytes")
        return 0;
    static const QString prefixes = QStringLiteral("kmgt");
    const qsizetype prefix = prefixes.indexOf(u.front());
    if (prefix < 0)
        return -1;
    const QStringView rest = QStringView(u).sliced(1);
    if (rest.isEmpty() || rest == u"b" || rest == u"ib" || rest == u"byte" || rest == u"bytes")
        return static_cast<int>(prefix) + 1;
    return -1;
}

// A count of bytes with its thousands grouped: "1,234,567", "1.234.567",
// "1 234 567", "1'234'567".
std::optional<qint64> groupedCount(QStringView text)
{
    // The separator caught after the first one to three digits must recur, by back-reference,
    // before each later group of three. So "1,234,567" passes, while "1,234.567" and "12,34" fail.
    // A count too large for qint64 fails toLongLong and gives nullopt.
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(?:([,. '\\x{00A0}])\\d{3})(?:\\1\\d{3})*$"));
    if (!grouped.match(text.toString()).hasMatch())
        return std::nullopt;
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit())
            digits += c;
    }
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    return ok ? std::optional<qint64>(count) : std::nullopt;
}

} // namespace

std::optional<ItemSize> ItemSize::parse(QStringView text)
{
    // The lazy whole part leaves the last point-and-digits run to the fraction. For "1,024.5 KB"
    // the captures are "1,024", ".", "5", " " and "KB". For "1,234" they are "1", "," and "234",
    // so the byte branch joins them again.
    static const QRegularExpression form(
        QStringLiteral("^(\\d[\\d,. '\\x{00A0}]*?)(?:([.,])(\\d{1,%1}))?(\\s*)([A-Za-z]*)$").arg(kMostDecimals));
    const QRegularExpressionMatch match = form.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    ItemSize size;
    size.unit = match.captured(5);
    size.power = powerOf(size.unit);
    if (size.power < 0)
        return std::nullopt;
    size.gap = size.unit.isEmpty() ? QString() : match.captured(4);
    const QString whole = match.captured(1);
    const QString fraction = match.captured(3);
    bool ok = false;
    if (size.power == 0) {
        // A count of bytes has no fraction: "1,234" is a thousand and more.
        const QString count = whole + match.captured(2) + fraction;
        // "1,234" fails toLongLong, and groupedCount then gives 1234.
        size.digits = count.toLongLong(&ok);
        if (!ok) {
            const std::optional<qint64> grouped = groupedCount(count);
            if (!grouped)
                return std::nullopt;
            size.digits = *grouped;
        }
        size.point = QLatin1Char('.');
        return size;
    }
    // The whole part may be grouped ("1,024.5 KB"), but holds no second
    // decimal point ("1.4.5 MB" is no size).
    QString wholeDigits = whole;
    // A grouped whole part must not contain the fraction's point. "1.024.5 MB" splits into "1.024"
    // and "5" and is refused, while "1.024,5 MB" is read as digits 10245, decimals 1.
    if (!std::all_of(whole.cbegin(), whole.cend(), [](QChar c) { return c.isDigit(); })) {
        const std::optional<qint64> grouped = groupedCount(whole);
        if (!grouped || (!fraction.isEmpty() && whole.contains(match.captured(2))))
            return std::nullopt;
        wholeDigits = QString::number(*grouped);
    }
    size.digits = (wholeDigits + fraction).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    size.decimals = static_cast<int>(fraction.size());
    size.point = fraction.isEmpty() ? QLatin1Char('.') : match.captured(2).front();
    return size;
}

bool ItemSize::matches(qint64 bytes) const
{
    if (bytes < 0)
        return false;
    if (power == 0)
        return digits == bytes;
    // The size matches when the bytes, divided by 1024 or 1000 to the power and rounded half up at
    // its decimals, equal its digits. With "1.5 KB" (digits 15), both 1536 and 1500 bytes give 15.
    for (const long double base : {1024.0L, 1000.0L}) {
        const long double inUnit = static_cast<long double>(bytes) / std::pow(base, power);
        const long double scaled = inUnit * std::pow(10.0L, decimals);
        if (std::floor(scaled + 0.5L) == static_cast<long double>(digits))
            return true;
    }
    return false;
}

SizeStyle SizeStyle::of(const DataTable &tFiles)
{
    SizeStyle style;
    const int sizeField = tFiles.field(item::Size);
    int raw = 0;
    int inUnits = 0;
    // For each power, how often each decimals and unit name is written.
    std::array<QMap<int, int>, kPowers> decimals;
    std::array<QMap<QString, int>, kPowers> names;
    QMap<QString, int> gaps;
    QMap<QChar, int> points;
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const std::optional<ItemSize> size = ItemSize::parse(tFiles.rowText(row, sizeField));
        if (!size)
            continue;
        if (size->unit.isEmpty()) {
            ++raw;
            continue;
        }
        if (size->power > 0)
            ++inUnits;
        ++decimals[size->power][size->decimals];
        ++names[size->power][size->unit];
        ++gaps[size->gap];
        if (size->decimals > 0)
            ++points[size->point];
    }
    // A tie between unit and bare sizes goes to units. A list without a parsable Size keeps bare
    // counts.
    style.units = inUnits > 0 && inUnits >= raw;
    if (!style.units)
        return style;
    // QMap iterates in key order, and only a strictly larger count replaces the best, so a tie
    // goes to the smallest key. Each call below is on a map already checked to be non-empty.
    const auto mostUsed = [](const auto &counts) {
        auto best = counts.cbegin();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > best.value())
                best = it;
        }
        return best.key();
    };
    if (!gaps.isEmpty())
        style.gap = mostUsed(gaps);
    if (!points.isEmpty())
        style.point = mostUsed(points);
    // The unit names follow the list's spelling: "kB" gives "MB", "KiB" "MiB".
    // An all lower-case name ("kb", "mib") gives lower-case names.
    QString suffix = QStringLiteral("B");
    bool lowerCase = false;
    for (int power = 1; power < kPowers; ++power) {
        if (!names[power].isEmpty()) {
            const QString name = mostUsed(names[power]);
            suffix = name.mid(1);
            lowerCase = name == name.toLower();
            break;
        }
    }
    static const QString prefixes = QStringLiteral("KMGT");
    for (int power = 1; power < kPowers; ++power) {
        const QString name = prefixes.at(power - 1) + suffix;
        style.unitNames[power] = lowerCase ? name.toLower() : name;
    }
    // The list's own spellings override the built names. So "kB" keeps its k while the higher
    // powers get "MB" and so on.
    for (int power = 0; power < kPowers; ++power) {
        if (!names[power].isEmpty())
            style.unitNames[power] = mostUsed(names[power]);
    }
    // Because units needs some power above bytes, every power 1 to 4 gets decimals. With KB at 0
    // decimals and MB at 1, both G and T take 1, from MB.
    for (int power = 1; power < kPowers; ++power) {
        // The nearest power the list writes, the smaller one first.
        for (int distance = 0; distance < kPowers; ++distance) {
            if (power - distance >= 1 && !decimals[power - distance].isEmpty()) {
                style.decimals[power] = mostUsed(decimals[power - distance]);
                break;
            }
            if (power + distance < kPowers && !decimals[power + distance].isEmpty()) {
                style.decimals[power] = mostUsed(decimals[power + distance]);
                break;
            }
        }
    }
    return style;
}

QString SizeStyle::write(qint64 bytes) const
{
    if (!units)
        return QString::number(bytes);
    int power = 0;
    while (power + 1 < kPowers && bytes >= (qint64(1) << (10 * (power + 1))))
        ++power;
    if (power == 0)
        return QString::number(bytes) + gap + unitNames.at(0);
    const int places = decimals.at(power);
    const long double inUnit = static_cast<long double>(bytes) / static_cast<long double>(qint64(1) << (10 * power));
    // Rounds half up. 1536 bytes with 1 decimal gives power 1, 1.5, and scaled 15, which is
    // written "1.5".
    const auto scaled = static_cast<qint64>(std::floor(inUnit * std::pow(10.0L, places) + 0.5L));
    QString number = QString::number(scaled);
    if (places > 0) {
        number = number.rightJustified(places + 1, QLatin1Char('0'));
        number.insert(number.size() - places, point);
    }
    return number + gap + unitNames.at(power);
}

} // namespace wf
