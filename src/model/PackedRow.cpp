#include "model/PackedRow.h"

#include <QString>

#include <algorithm>

namespace wf {

PackedRow::PackedRow(const Row &values)
{
    const std::size_t n = values.size();
    Q_ASSERT(n <= 0xFFFF);
    std::size_t characters = 0;
    for (const QVariant &v : values) {
        if (v.typeId() == QMetaType::QString)
            characters += static_cast<std::size_t>(static_cast<const QString *>(v.constData())->size());
    }
    m_data.reset(new char16_t[1 + 3 * n + characters]);
    m_data[0] = static_cast<char16_t>(n);
    char16_t *kinds = m_data.get() + 1;
    char16_t *payloads = kinds + n;
    char16_t *out = payloads + 2 * n;
    quint32 end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        quint32 payload = 0;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            kinds[i] = kNull;
            break;
        case QMetaType::Bool:
            kinds[i] = v.toBool() ? kTrue : kFalse;
            break;
        case QMetaType::QString: {
            const QString &s = *static_cast<const QString *>(v.constData());
            out = std::copy_n(reinterpret_cast<const char16_t *>(s.utf16()), s.size(), out);
            end += static_cast<quint32>(s.size());
            kinds[i] = kText;
            payload = end;
            break;
        }
        default:
            kinds[i] = kInteger;
            payload = static_cast<quint32>(v.toInt());
            break;
        }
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
    if (kind(field) != kText)
        return {};
    // The text starts where the last text before it ended.
    quint32 start = 0;
    for (int i = field - 1; i >= 0; --i) {
        if (kind(i) == kText) {
            start = payload(i);
            break;
        }
    }
    return QStringView(characters() + start, static_cast<qsizetype>(payload(field) - start));
}

QVariant PackedRow::value(int field) const
{
    switch (kind(field)) {
    case kNull:
        return QVariant();
    case kFalse:
        return false;
    case kTrue:
        return true;
    case kInteger:
        return static_cast<qint32>(payload(field));
    case kText:
        return text(field).toString();
    }
    return QVariant();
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
