/*
 * Keeps the rows in a RowStore with one cursor and an optional row buffer. Reads go to the buffer
 * in Edit or Insert and to the current row in Browse, and post() moves the buffer into the store.
 * In a sorted table, each new or re-keyed row is placed by a binary search for the end of its run
 * of equal keys, and resort() reorders everything at once. Each change of stored rows raises
 * m_revision and emits its about-to/done pair, unless beginUpdate() folds them into one reset.
 */
#include "model/DataTable.h"

#include "base/Error.h"

#include <algorithm>
#include <limits>

namespace wf {

namespace {

// Case folding, not plain lowering, so names that differ only in letter case, beyond ASCII too,
// meet at one key.
QString foldName(QStringView name)
{
    return name.toString().toCaseFolded();
}

} // namespace

DataTable::DataTable(const QString &name, const QList<FieldDef> &fields, QObject *parent)
    : QObject(parent), m_name(name), m_fields(fields)
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldByFoldedName.insert(foldName(m_fields.at(i).name), i);
}

int DataTable::fieldIndex(QStringView fieldName) const
{
    return m_fieldByFoldedName.value(foldName(fieldName), -1);
}

int DataTable::field(QStringView fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        fail(QStringLiteral("Field '%1' not found").arg(fieldName));
    return index;
}

void DataTable::fail(const QString &message) const
{
    throw Error(m_name + QStringLiteral(": ") + message);
}

// --- cursor ---------------------------------------------------------------

void DataTable::moveTo(int row)
{
    // Clamps instead of failing: with 5 rows, 9 becomes 4 and -3 becomes 0, and an empty table
    // gives -1. Signals go out only when the row really changes.
    const int target = m_rows.empty() ? -1 : std::clamp(row, 0, m_rows.size() - 1);
    if (target == m_current)
        return;
    m_current = target;
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

void DataTable::setCurrentRow(int row)
{
    // Ends a pending edit before moving, so a changed buffer is posted to the row it was taken
    // from.
    endPendingEdit();
    // atEnd is reset here and is true only for an empty table. last() on an empty table passes -1,
    // which moveTo also turns into -1.
    m_atEnd = m_rows.empty();
    moveTo(row);
}

void DataTable::first()
{
    setCurrentRow(0);
}

void DataTable::last()
{
    setCurrentRow(m_rows.size() - 1);
}

void DataTable::next()
{
    endPendingEdit();
    // On the last row next() stays put and only sets atEnd, so a loop of first() and next() until
    // atEnd() visits each row once.
    if (m_current + 1 < m_rows.size())
        moveTo(m_current + 1);
    else
        m_atEnd = true;
}

// --- reading --------------------------------------------------------------

QVariant DataTable::value(int field) const
{
    // While editing or inserting, the buffer holds one value per field, so `field` indexes it
    // directly.
    if (m_state != State::Browse)
        return m_buffer[static_cast<std::size_t>(field)];
    if (m_current < 0)
        return QVariant();
    return m_rows.at(m_current).value(field);
}

QVariant DataTable::rowValue(int row, int field) const
{
    return m_rows.at(row).value(field);
}

QStringView DataTable::rowText(int row, int field) const
{
    return m_rows.at(row).text(field);
}

QString DataTable::textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString DataTable::text(QStringView fieldName) const
{
    return textOf(value(field(fieldName)));
}

bool DataTable::yesNo(QStringView fieldName) const
{
    return value(field(fieldName)).toBool();
}

std::optional<qint32> DataTable::integer(QStringView fieldName) const
{
    const QVariant v = value(field(fieldName));
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

// --- writing --------------------------------------------------------------

void DataTable::requireEditing() const
{
    if (m_state == State::Browse)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
}

void DataTable::setValue(int field, const QVariant &value)
{
    requireEditing();
    const FieldDef &def = m_fields.at(field);
    QVariant stored;
    if (!value.isNull()) {
        switch (def.kind) {
        case FieldKind::Text:
            stored = cutToWidth(value.toString(), def.width);
            break;
        case FieldKind::YesNo:
            stored = value.toBool();
            break;
        case FieldKind::Integer:
            // A text that is no number becomes 0 here, as QVariant::toInt gives on failure.
            stored = static_cast<qint32>(value.toInt());
            break;
        }
    }
    m_buffer[static_cast<std::size_t>(field)] = stored;
    // Marks the buffer changed, so endPendingEdit() posts it rather than dropping it.
    m_modified = true;
    emit valueChanged(field);
}

void DataTable::setText(QStringView fieldName, const QString &text)
{
    setValue(field(fieldName), text);
}

void DataTable::setYesNo(QStringView fieldName, bool value)
{
    setValue(field(fieldName), value);
}

void DataTable::setInteger(QStringView fieldName, qint32 value)
{
    setValue(field(fieldName), value);
}

PackedValue DataTable::parseText(int field, QStringView text) const
{
    const FieldDef &def = m_fields.at(field);
    PackedValue value;
    if (def.kind == FieldKind::Text) {
        value.kind = PackedValue::Text;
        value.text = text;
        return value;
    }
    if (text.isEmpty())
        return value;
    if (def.kind == FieldKind::YesNo) {
        // Any non-empty start counts: "f" and "FAL" give False, "t" and "tRu" give True, and "yes"
        // throws.
        if (QStringView(u"False").startsWith(text, Qt::CaseInsensitive))
            value.kind = PackedValue::False;
        else if (QStringView(u"True").startsWith(text, Qt::CaseInsensitive))
            value.kind = PackedValue::True;
        else
            fail(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, def.name));
        return value;
    }
    bool ok = false;
    value.number = text.toInt(&ok, 10);
    // toInt accepts surrounding blanks; a whole number here is only an
    // optional sign followed by digits.
    if (!ok || text.trimmed().size() != text.size())
        fail(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, def.name));
    value.kind = PackedValue::Integer;
    return value;
}

void DataTable::setFromText(int field, const QString &text)
{
    const PackedValue value = parseText(field, text);
    setValue(field, value.kind == PackedValue::Text ? QVariant(text) : value.toVariant());
}

void DataTable::insertFromTexts(const std::vector<std::optional<QStringView>> &texts)
{
    Q_ASSERT(texts.size() == static_cast<std::size_t>(m_fields.size()));
    std::vector<PackedValue> values(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i])
            continue;
        const int field = static_cast<int>(i);
        values[i] = parseText(field, *texts[i]);
        if (values[i].kind == PackedValue::Text)
            values[i].text = values[i].text.first(cutLength(values[i].text, m_fields.at(field).width));
    }
    // Every text was parsed above before anything changes, so a text that throws leaves the table
    // and any pending buffer as they were.
    endPendingEdit();
    // The key is read from the parsed values only in a sorted table; storeNewRow() ignores it
    // otherwise.
    const QVariant key = isSorted() ? values[static_cast<std::size_t>(m_sortField)].toVariant() : QVariant();
    storeNewRow(PackedRow(values), key);
    ++m_revision;
    emit stateChanged();
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

// --- states ---------------------------------------------------------------

void DataTable::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void DataTable::edit()
{
    if (m_state != State::Browse)
        return;
    if (m_rows.empty()) {
        insert();
        return;
    }
    m_buffer = m_rows.at(m_current).values();
    m_modified = false;
    setState(State::Edit);
}

void DataTable::insert()
{
    // A pending buffer is ended first, so calling insert() during an edit posts a changed row
    // before the empty buffer starts.
    endPendingEdit();
    m_buffer.assign(static_cast<std::size_t>(m_fields.size()), QVariant());
    m_modified = false;
    setState(State::Insert);
    emit valueChanged(-1);
}

void DataTable::cancel()
{
    if (m_state == State::Browse)
        return;
    m_buffer.clear();
    m_modified = false;
    setState(State::Browse);
    emit valueChanged(-1);
}

void DataTable::endPendingEdit()
{
    if (m_state == State::Browse)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// Taking qint64 lets the minimum lie below every qint32 key. In descending order keySortsBefore()
// swaps the comparison, so keyless rows come last there.
qint64 DataTable::sortKey(const QVariant &value)
{
    // A row without a key is the lowest of all.
    return value.isNull() ? std::numeric_limits<qint64>::min() : value.toInt();
}

bool DataTable::keySortsBefore(qint64 a, qint64 b) const
{
    return m_descending ? b < a : a < b;
}

bool DataTable::sortsBefore(const QVariant &a, const QVariant &b) const
{
    return keySortsBefore(sortKey(a), sortKey(b));
}

int DataTable::sortedPosition(const QVariant &key, int ignoreRow) const
{
    // The first row that sorts after `key` (an upper bound), so that a row
    // joins the end of a run of equal keys. `ignoreRow` is a row that is being
    // moved and does not count.
    int lo = 0;
    int hi = m_rows.size() - (ignoreRow >= 0 ? 1 : 0);
    const auto keyAt = [&](int i) {
        // Skips the row being moved: with ignoreRow 1, search index 1 reads stored row 2.
        const int row = (ignoreRow >= 0 && i >= ignoreRow) ? i + 1 : i;
        return m_rows.at(row).value(m_sortField);
    };
    // Example, ascending keys 1,3,3,5 and key 3: mid 2 holds 3, which the key does not sort
    // before, so lo becomes 3; mid 3 holds 5, so hi becomes 3. The row goes to index 3, after both
    // 3s.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (sortsBefore(key, keyAt(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void DataTable::post()
{
    requireEditing();
    // The buffer is moved out and the state set to Browse directly, without setState(), so
    // stateChanged is emitted once, after the row is stored.
    Row row = std::move(m_buffer);
    m_buffer.clear();
    const bool inserting = m_state == State::Insert;
    m_modified = false;
    m_state = State::Browse;
    ++m_revision;

    if (inserting) {
        storeNewRow(PackedRow(row), isSorted() ? row[static_cast<std::size_t>(m_sortField)] : QVariant());
    } else {
        const int from = m_current;
        // Only a changed sort key can move the row; otherwise it is overwritten in place.
        const bool keyChanged =
            isSorted() && row[static_cast<std::size_t>(m_sortField)] != m_rows.at(from).value(m_sortField);
        // With `from` left out of the search, `to` is the row's index after the move, as
        // aboutToMoveRow promises.
        const int to = keyChanged ? sortedPosition(row[static_cast<std::size_t>(m_sortField)], from) : from;
        if (to == from) {
            m_rows.at(from) = PackedRow(row);
            if (signalsPerRow())
                emit rowChanged(from);
        } else {
            if (signalsPerRow())
                emit aboutToMoveRow(from, to);
            // Removing first and then inserting at `to` fits, because `to` was found on the list
            // without the moved row.
            m_rows.remove(from);
            m_rows.insert(to, PackedRow(row));
            m_current = to;
            if (signalsPerRow()) {
                emit rowMoved(from, to);
                emit rowChanged(to);
            }
        }
    }
    m_atEnd = false;
    emit stateChanged();
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

// Puts a new row at its place in the order (`key` is its sort key) and
// makes it current.
void DataTable::storeNewRow(PackedRow row, const QVariant &key)
{
    const int at = isSorted() ? sortedPosition(key, -1) : m_rows.size();
    if (signalsPerRow())
        emit aboutToInsertRow(at);
    m_rows.insert(at, std::move(row));
    m_current = at;
    m_atEnd = false;
    if (signalsPerRow())
        emit rowInserted(at);
}

void DataTable::remove()
{
    // Removing while inserting only drops the new buffer; no stored row is deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // A pending Edit buffer is dropped, not posted, so its changes are lost before the current row
    // is removed.
    cancel();
    if (m_rows.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const int at = m_current;
    if (signalsPerRow())
        emit aboutToRemoveRow(at);
    m_rows.remove(at);
    ++m_revision;
    // The cursor keeps its index or moves to the new last row: removing row 2 of 3 leaves row 1
    // current.
    m_current = m_rows.empty() ? -1 : std::min(at, m_rows.size() - 1);
    m_atEnd = m_rows.empty();
    if (signalsPerRow())
        emit rowRemoved(at);
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

void DataTable::insertCopyOfRowInForce(const DataTable &source)
{
    // A source inserting into an empty table has no current row but still has a buffer to copy.
    if (source.currentRow() < 0 && !source.isEditing())
        return;
    insert();
    for (int field = 0; field < source.fields().size(); ++field)
        setValue(field, source.value(field));
    post();
}

void DataTable::clear()
{
    cancel();
    if (signalsPerRow())
        emit aboutToReset();
    m_rows.clear();
    ++m_revision;
    m_current = -1;
    m_atEnd = true;
    if (signalsPerRow())
        emit resetDone();
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

void DataTable::takeRowsFrom(DataTable &source)
{
    if (&source == this)
        return;
    const bool sameFields = std::equal(m_fields.begin(), m_fields.end(), source.m_fields.begin(), source.m_fields.end(),
                                       [](const FieldDef &a, const FieldDef &b) {
                                           return a.name == b.name && a.kind == b.kind && a.width == b.width;
                                       });
    if (!sameFields)
        fail(QStringLiteral("Cannot take the rows of '%1': its fields differ").arg(source.name()));
    // Ending the source's edit may post into it first, so its rows are complete before they are
    // taken.
    source.endPendingEdit();
    cancel();

    // Inside the update, per-row signals of this table, resort()'s included, are held back, so
    // views see one reset from beginUpdate() to endUpdate().
    beginUpdate();
    if (source.signalsPerRow())
        emit source.aboutToReset();
    m_rows.assign(source.m_rows.takeAll());
    ++m_revision;
    ++source.m_revision;
    // The source's current index is carried over, and resort() below maps it to where that row
    // lands.
    m_current = source.m_current;
    m_atEnd = m_rows.empty();
    source.m_current = -1;
    source.m_atEnd = true;
    if (source.signalsPerRow())
        emit source.resetDone();
    emit source.currentRowChanged(-1);
    emit source.valueChanged(-1);
    resort();
    endUpdate();
    emit currentRowChanged(m_current);
    emit valueChanged(-1);
}

// --- ordering -------------------------------------------------------------

void DataTable::setSortField(int field, bool descending)
{
    // Re-sorts even when the field is unchanged. A field of -1 turns ordering off, and resort()
    // then does nothing.
    m_sortField = field;
    m_descending = descending;
    resort();
}

void DataTable::setSortDescending(bool descending)
{
    if (descending == m_descending)
        return;
    m_descending = descending;
    if (isSorted())
        resort();
}

void DataTable::resort()
{
    if (!isSorted() || m_rows.empty())
        return;
    // A pending buffer is ended first, so the buffered row takes part in the new order.
    endPendingEdit();
    if (signalsPerRow())
        emit aboutToReset();
    // Sort the row positions, so the current row can be found again afterwards.
    std::vector<PackedRow> rows = m_rows.takeAll();
    // The keys once, as numbers.
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (const PackedRow &row : rows)
        keys.push_back(sortKey(row.value(m_sortField)));
    std::vector<int> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // stable_sort keeps rows with equal keys in their present order, and the is_sorted check skips
    // sorting a table already in order.
    const auto before = [&](int a, int b) {
        return keySortsBefore(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)]);
    };
    // A table read in its own order needs no sorting.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    std::vector<PackedRow> sorted;
    sorted.reserve(rows.size());
    int newCurrent = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The old current index is found in the new order, and -1 stays -1.
        if (order[i] == m_current)
            newCurrent = static_cast<int>(i);
        sorted.push_back(std::move(rows[static_cast<std::size_t>(order[i])]));
    }
    m_rows.assign(std::move(sorted));
    m_current = newCurrent;
    if (signalsPerRow())
        emit resetDone();
    emit currentRowChanged(m_current);
}

void DataTable::beginUpdate()
{
    // Nested calls only count; the outermost pair announces the reset, so each beginUpdate() needs
    // its endUpdate().
    if (m_updateDepth++ == 0)
        emit aboutToReset();
}

void DataTable::endUpdate()
{
    if (--m_updateDepth == 0)
        emit resetDone();
}

} // namespace wf
