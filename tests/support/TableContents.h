#pragma once

#include "model/DataTable.h"

#include <QList>
#include <QVariantList>

// Everything a DataTable shows: each stored row's values, then the readable
// values (the pending buffer while editing) and the state, so that a test can
// tell that nothing at all has changed.
inline QList<QVariantList> tableContents(const wf::DataTable &table)
{
    QList<QVariantList> contents;
    for (int row = 0; row < table.rowCount(); ++row) {
        QVariantList values;
        for (int field = 0; field < table.fields().size(); ++field)
            values << table.rowValue(row, field);
        contents << values;
    }
    QVariantList readable{static_cast<int>(table.state()), table.currentRow()};
    for (int field = 0; field < table.fields().size(); ++field)
        readable << table.value(field);
    contents << readable;
    return contents;
}
