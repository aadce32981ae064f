#pragma once

#include <QStringView>
#include <QVariant>

#include <memory>
#include <vector>

namespace wf {

// One row of a DataTable as it is edited: a value per field, in the table's
// field order. A null QVariant is a field without value; otherwise a field
// holds a QString, a bool or a qint32.
using Row = std::vector<QVariant>;

// One value of a row as it is packed: its kind and its number or its text
// (a view: the text must live until the row is packed).
struct PackedValue
{
    enum Kind : char16_t { Null, False, True, Integer, Text };
    Kind kind = Null;
    qint32 number = 0;
    QStringView text;

    static PackedValue of(const QVariant &value);
    QVariant toVariant() const;
};

// One stored row of a DataTable, packed into a single block of memory: the
// kind of each value, the numbers, and the characters of all texts one after
// another. A table of 100,000 items thus costs one allocation per row instead
// of one per value, and about the size of its texts.
//
// Move-only; an empty (moved-from) row has no fields.
class PackedRow
{
public:
    PackedRow() = default;
    explicit PackedRow(const Row &values);
    explicit PackedRow(const std::vector<PackedValue> &values);

    PackedRow(PackedRow &&) noexcept = default;
    PackedRow &operator=(PackedRow &&) noexcept = default;
    PackedRow(const PackedRow &) = delete;
    PackedRow &operator=(const PackedRow &) = delete;

    int fieldCount() const { return m_data ? m_data[0] : 0; }
    // The value as it was stored: null, QString, bool or qint32.
    QVariant value(int field) const;
    // A text value without a copy; empty for a field without value or of
    // another kind. Valid as long as the row is neither changed nor destroyed.
    QStringView text(int field) const;
    Row values() const;

private:
    using Kind = PackedValue::Kind;

    // m_data[0] is the field count n; then n kinds; then two units per field
    // (a qint32 for an integer, the end of its characters for a text); then
    // the characters of the texts.
    Kind kind(int field) const { return static_cast<Kind>(m_data[1 + field]); }
    quint32 payload(int field) const;
    const char16_t *characters() const { return m_data.get() + 1 + 3 * fieldCount(); }

    std::unique_ptr<char16_t[]> m_data;
};

} // namespace wf
