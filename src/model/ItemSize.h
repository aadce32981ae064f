#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace wf {

class DataTable;

// An item's Size as the user or Wrenfold wrote it: a count of bytes ("1234",
// "1,234", "1234 bytes") or a number with a unit ("120 KB", "1.4 MB",
// "2,5 GiB"). Units are K, M, G and T, with or without "B" or "iB", in any
// letter case; "B", "byte" and "bytes" stand for single bytes.
struct ItemSize
{
    qint64 digits = 0; // the number without its decimal point: "1.40" gives 140
    int decimals = 0;  // how many digits stand after the decimal point
    int power = 0;     // 0 bytes, 1 KB, 2 MB, 3 GB, 4 TB
    QString unit;      // as written ("KB", "kB", "MiB", "bytes"); empty for a bare count
    QString gap;       // what stands between the number and the unit
    QChar point;       // the decimal point written, '.' when there is none

    // Nothing for a text that is no size ("", "about 2 MB", "n/a").
    static std::optional<ItemSize> parse(QStringView text);

    // Whether `bytes` is the size this text says. A count of bytes must be
    // equal. A size in units matches when `bytes`, in that unit and rounded
    // to the decimals written, gives the same number: "1.4 MB" holds every
    // size from 1.35 to 1.45 MB. KB is taken as 1024 bytes and, as many
    // write it, as 1000: either reading matches.
    bool matches(qint64 bytes) const;
};

// How the items of a list write their sizes, so that a new item writes its
// Size the same way.
struct SizeStyle
{
    // Raw bytes, as Browse finds them ("1234"), unless the list writes units.
    bool units = false;
    // For each power (1 KB, 2 MB, 3 GB, 4 TB), the decimals and the unit the
    // list writes with it; a power the list does not use takes those of the
    // nearest one it does.
    QList<int> decimals = {0, 0, 0, 0, 0};
    QStringList unitNames = {QStringLiteral("bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
                             QStringLiteral("TB")};
    QString gap = QStringLiteral(" ");
    QChar point = QLatin1Char('.');

    // The style most Sizes of `tFiles` are written in: units when at least
    // as many items write units as raw bytes, raw bytes otherwise (and for a
    // list without a readable Size).
    static SizeStyle of(const DataTable &tFiles);

    // `bytes` in this style: the largest unit (1024 each) in which the size
    // is at least 1, with that unit's decimals, rounded; below 1 KB in
    // bytes. What is written reads back as a size that matches `bytes`.
    QString write(qint64 bytes) const;
};

} // namespace wf
