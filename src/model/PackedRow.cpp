/*
 * Converts between edited rows of QVariants and the single-block packed layout. PackedValue::of
 * sorts each QVariant into a kind plus a number or a text view, and the vector constructor lays
 * the values out as a count, kinds, payloads and characters. The accessors read that layout back.
 * A text's payload is the running end of all text characters so far, so its start is found by
 * looking back to the previous text field.
 */
#include "model/PackedRow.h"

#include <QString>

#include <algorithm>

namespace wf {

PackedValue PackedValue::of(const QVariant &value)
{
    PackedValue packed;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
        packed.kind = value.toBool() ? True : False;
        break;
    case QMetaType::QString:
        packed.kind = Text;
        packed.text = *static_cast<const QString *>(value.constData());
        break;
    // Any other type becomes an Integer through toInt().
    default:
        packed.kind = Integer;
        packed.number = value.toInt();
        break;
    }
    return packed;
}

QVariant PackedValue::toVariant() const
{
    switch (kind) {
    case Null:
        break;
    case False:
        return false;
    case True:
        return true;
    case Integer:
        return number;
    case Text:
        return text.toString();
    }
    return QVariant();
}

// The text views made by of() point into the QStrings held in `values`, which live until the other
// constructor has copied their characters.
PackedRow::PackedRow(const Row &values)
{
    std::vector<PackedValue> packed;
    packed.reserve(values.size());
    for (const QVariant &v : values)
        packed.push_back(PackedValue::of(v));
    *this = PackedRow(packed);
}

PackedRow::PackedRow(const std::vector<PackedValue> &values)
{
    const std::size_t n = values.size();
    Q_ASSERT(n <= 0xFFFF);
    std::size_t characters = 0;
    for (const PackedValue &v : values) {
        if (v.kind == PackedValue::Text)
            characters += static_cast<std::size_t>(v.text.size());
    }
    // One unit for the count, one kind per field, two payload units per field, then the
    // characters: an integer 7 and a text "ab" take 1 + 2 + 4 + 2 = 9 units.
    m_data.reset(new char16_t[1 + 3 * n + characters]);
    m_data[0] = static_cast<char16_t>(n);
    char16_t *kinds = m_data.get() + 1;
    char16_t *payloads = kinds + n;
    char16_t *out = payloads + 2 * n;
    quint32 end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const PackedValue &v = values[i];
        kinds[i] = v.kind;
        // Null, bool and integer values keep the bit pattern of `number`; a text replaces it with
        // its characters' end offset.
        quint32 payload = static_cast<quint32>(v.number);
        if (v.kind == PackedValue::Text) {
            out = std::copy_n(v.text.utf16(), v.text.size(), out);
            end += static_cast<quint32>(v.text.size());
            payload = end;
        }
        // Low 16 bits first, then the high 16.
        payloads[2 * i] = static_cast<char16_t>(payload & 0xFFFF);
        payloads[2 * i + 1] = static_cast<char16_t>(payload >> 16);
    }
}

quint32 PackedRow::payload(int field) const
{
    const char16_t *p = m_data.get() + 1 + fieldCount() + 2 * field;
    return quint32(p[0]) | (quint32(p[1]) << 16);
}

QStringView PackedRow::text(int field) const
{
    if (kind(field) != PackedValue::Text)
        return {};
    // The text starts where the last text before it ended.
    quint32 start = 0;
    // Example: texts "ab", an integer, then "cde" have end payloads 2 and 5; the third field
    // starts at 2 and is 3 long.
    for (int i = field - 1; i >= 0; --i) {
        if (kind(i) == PackedValue::Text) {
            start = payload(i);
            break;
        }
    }
    return QStringView(characters() + start, static_cast<qsizetype>(payload(field) - start));
}

QVariant PackedRow::value(int field) const
{
    PackedValue packed;
    packed.kind = kind(field);
    // Only the part matching the kind is used by toVariant(); text() is empty for a field that is
    // not a text.
    packed.number = static_cast<qint32>(payload(field));
    packed.text = text(field);
    return packed.toVariant();
}

Row PackedRow::values() const
{
    Row row;
    row.reserve(static_cast<std::size_t>(fieldCount()));
    for (int i = 0; i < fieldCount(); ++i)
        row.push_back(value(i));
    return row;
}

} // namespace wf
