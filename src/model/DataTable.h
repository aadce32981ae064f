#pragma once

#include "model/Fields.h"
#include "model/RowStore.h"

#include <QHash>
#include <QObject>
#include <QVariant>

#include <optional>
#include <vector>

namespace wf {

// An in-memory table of named, typed fields with one current row, as the
// Setup's two tables need it: tSettings (the SettingsRecord) and tFiles (the
// ItemTable).
//
// Fields are found by name without regard to letter case. A text is cut to its
// field's width when stored. A field that was never set is without value (a
// null QVariant) and reads as empty text, as no, or as no number.
//
// The table is in one of three states. In Browse, the current row is read
// directly. edit() copies the current row into a row buffer and insert()
// starts an empty one; values are then set in the buffer, and post() stores it
// (cancel() drops it). Moving the current row while a buffer is pending ends
// the edit first: a changed buffer is posted, an unchanged one is dropped.
//
// A table may be kept ordered by one integer field (tFiles by Order), in
// either direction. A posted row takes its place in that order at once; rows
// with equal keys stay next to each other, and a row without a key sorts as
// the lowest. Inserting and removing rows costs O(log n) plus a bounded move,
// so loading 100,000 rows in any order stays fast.
//
// Every change is announced by a pair of signals (about to / done), so that an
// item model can wrap the table with the begin/end calls Qt's views need.
// Not thread-safe: it lives on the thread that owns the Session.
class DataTable : public QObject
{
    Q_OBJECT

public:
    enum class State { Browse, Edit, Insert };

    // `name` prefixes the table's own error messages ("tFiles: ...").
    DataTable(const QString &name, const QList<FieldDef> &fields, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(QStringView fieldName) const; // -1 when there is none
    int field(QStringView fieldName) const;      // throws wf::Error when there is none

    // --- rows and the cursor ---
    int rowCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    int currentRow() const { return m_current; } // -1 when the table is empty
    void setCurrentRow(int row);
    void first();
    void next();
    void last();
    bool atEnd() const { return m_atEnd; }

    // --- reading: the row buffer while editing or inserting, else the current row ---
    QVariant value(int field) const;
    QString text(QStringView fieldName) const;
    bool yesNo(QStringView fieldName) const;
    std::optional<qint32> integer(QStringView fieldName) const;

    // A stored row's value, without moving the cursor (for views and the generator).
    QVariant rowValue(int row, int field) const;
    // A stored row's text without a copy: empty for a field without value or
    // not of kind Text. Valid until the table changes.
    QStringView rowText(int row, int field) const;

    // Reading a value in its text form: empty for no value, "True"/"False",
    // a whole number in decimal.
    static QString textOf(const QVariant &value);

    // --- writing: only while editing or inserting ---
    // The value is converted to the field's kind and cut to its width; a null
    // QVariant leaves the field without value.
    void setValue(int field, const QVariant &value);
    void setText(QStringView fieldName, const QString &text);
    void setYesNo(QStringView fieldName, bool value);
    void setInteger(QStringView fieldName, qint32 value);

    // Sets a field from its text form, as the file readers do: empty text
    // leaves it without value; a yes/no takes any beginning of "False" or
    // "True" (letter case aside); an integer takes a whole decimal number.
    // Any other text throws wf::Error naming the value and the field.
    void setFromText(int field, const QString &text);

    // For file readers: adds a row made from the text forms of its values, as
    // setFromText() reads them (`texts[i]` for field i; a field without text
    // stays without value), at its place in the order. The same as insert(),
    // setFromText() for each field with a text, in field order, and post(),
    // and the same errors, without the row buffer: a table of 100,000 rows
    // is read without a string per value. Throws wf::Error, adding nothing,
    // for a text its field cannot take.
    void insertFromTexts(const std::vector<std::optional<QStringView>> &texts);

    // --- states ---
    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    bool isModified() const { return m_modified; }
    // Counts the changes of the stored rows (a post, an added, removed or
    // taken row, a clearing), so that a caller can tell whether the table
    // changed since a moment it noted. Moving the cursor or re-sorting is
    // no change.
    quint64 revision() const { return m_revision; }
    void edit();   // on an empty table this starts an insert instead
    void insert(); // starts a new, empty row buffer
    void post();   // stores the buffer; throws when not editing or inserting
    void cancel(); // drops the buffer; nothing happens in Browse
    void remove(); // deletes the current row; throws on an empty table
    void clear();  // removes every row and drops a pending buffer
    // Adds a row holding the values of `source`'s row in force (its pending
    // edits included), a table of the same fields; nothing when `source`
    // has no row in force.
    void insertCopyOfRowInForce(const DataTable &source);

    // Replaces every row of this table by the rows of `source`, a table of the
    // same fields, in one step: how a file reader puts a completely read table
    // in force. A pending buffer here is dropped; a pending edit of `source`
    // ends first, as moving would end it. The rows take this table's order,
    // the row that was current in `source` stays current, views get a single
    // reset, and `source` is left empty. Throws wf::Error when the fields differ.
    void takeRowsFrom(DataTable &source);

    // --- ordering ---
    // Keeps the table ordered by `field` (an Integer field), re-sorting it now.
    void setSortField(int field, bool descending);
    bool isSorted() const { return m_sortField >= 0; }
    bool sortDescending() const { return m_descending; }
    void setSortDescending(bool descending);

    // Groups many changes into one: per-row signals are held back and views
    // get a single reset when the outermost endUpdate() runs.
    void beginUpdate();
    void endUpdate();

signals:
    void aboutToReset();
    void resetDone();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void aboutToMoveRow(int from, int to); // `to` is the row's index afterwards
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged();
    // A field's readable value changed: set in the buffer, or the buffer was
    // started, posted or dropped (field -1 stands for all fields).
    void valueChanged(int field);

private:
    [[noreturn]] void fail(const QString &message) const;
    // A field's value from its text form (see setFromText()); a text is
    // returned as given, not yet cut to the field's width.
    PackedValue parseText(int field, QStringView text) const;
    void storeNewRow(PackedRow row, const QVariant &key);
    void requireEditing() const;
    void endPendingEdit();
    void moveTo(int row);
    int sortedPosition(const QVariant &key, int ignoreRow) const;
    // The one sort rule: ascending or descending on the key, a row without
    // a key lowest of all.
    static qint64 sortKey(const QVariant &value);
    bool keySortsBefore(qint64 a, qint64 b) const;
    bool sortsBefore(const QVariant &a, const QVariant &b) const;
    void resort();
    void setState(State state);
    bool signalsPerRow() const { return m_updateDepth == 0; }

    QString m_name;
    QList<FieldDef> m_fields;
    QHash<QString, int> m_fieldByFoldedName;
    RowStore m_rows;
    Row m_buffer;
    State m_state = State::Browse;
    bool m_modified = false;
    quint64 m_revision = 0;
    int m_current = -1;
    bool m_atEnd = true;
    int m_sortField = -1;
    bool m_descending = false;
    int m_updateDepth = 0;
};

} // namespace wf
