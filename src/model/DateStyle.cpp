#include "model/DateStyle.h"

#include "model/DataTable.h"
#include "model/Fields.h"

#include <QLocale>

#include <array>

namespace wf {

namespace {

// The formats a list's Dates are recognised in, in the order that settles a
// tie. The first one is also the style of a list that has none of them.
const std::array<QString, 8> &formats()
{
    static const std::array<QString, 8> all = {QStringLiteral("d/M/yyyy"),    QStringLiteral("dd/MM/yyyy"),
                                               QStringLiteral("d.M.yyyy"),    QStringLiteral("dd.MM.yyyy"),
                                               QStringLiteral("yyyy-MM-dd"),  QStringLiteral("M/d/yyyy"),
                                               QStringLiteral("d MMMM yyyy"), QStringLiteral("MMMM d, yyyy")};
    return all;
}

constexpr int kDayFirst = 0;   // d/M/yyyy
constexpr int kMonthFirst = 5; // M/d/yyyy

// The C locale names the months in English, whatever the user's locale is.
bool writtenIn(const QString &text, const QString &format)
{
    const QLocale english = QLocale::c();
    const QDate day = english.toDate(text, format);
    return day.isValid() && english.toString(day, format) == text;
}

} // namespace

DateStyle DateStyle::of(const DataTable &tFiles)
{
    std::array<int, 8> counts{};
    bool monthFirstProven = false;
    const int dateField = tFiles.field(item::Date);
    for (int row = 0; row < tFiles.rowCount(); ++row) {
        const QString text = tFiles.rowText(row, dateField).toString().trimmed();
        if (text.isEmpty())
            continue;
        bool dayFirst = false;
        bool monthFirst = false;
        for (std::size_t i = 0; i < formats().size(); ++i) {
            if (writtenIn(text, formats()[i])) {
                ++counts[i];
                dayFirst = dayFirst || i == kDayFirst;
                monthFirst = monthFirst || i == kMonthFirst;
            }
        }
        // Month first only: the second number is a day after 12.
        if (monthFirst && !dayFirst)
            monthFirstProven = true;
    }
    if (!monthFirstProven)
        counts[kMonthFirst] = 0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    DateStyle style;
    if (counts[best] > 0)
        style.format = formats()[best];
    return style;
}

QString DateStyle::write(QDate day) const
{
    return QLocale::c().toString(day, format);
}

} // namespace wf
