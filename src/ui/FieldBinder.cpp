/*
 * Keeps line edits and check boxes in step with a DataTable's fields both ways: user signals put
 * the table into its edit state and write the value, and the table's valueChanged and resetDone
 * signals redraw one field or all bound controls.
 */
#include "ui/FieldBinder.h"

#include "model/DataTable.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace wf {

FieldBinder::FieldBinder(DataTable &table, QObject *parent) : QObject(parent), m_table(table)
{
    connect(&m_table, &DataTable::valueChanged, this, &FieldBinder::refreshField);
    connect(&m_table, &DataTable::resetDone, this, &FieldBinder::refresh);
}

void FieldBinder::bind(QLineEdit *editor, QStringView fieldName)
{
    const int field = m_table.field(fieldName);
    editor->setMaxLength(m_table.fields().at(field).width);
    // Appended before refreshField() runs, so the first refresh finds this binding.
    m_bindings.append({field, editor, nullptr});
    connect(editor, &QLineEdit::textEdited, this, [this, field](const QString &text) {
        m_table.edit();
        m_table.setValue(field, text);
    });
    refreshField(field);
}

void FieldBinder::bind(QCheckBox *checkBox, QStringView fieldName)
{
    const int field = m_table.field(fieldName);
    m_bindings.append({field, nullptr, checkBox});
    connect(checkBox, &QCheckBox::clicked, this, [this, field](bool checked) {
        m_table.edit();
        m_table.setValue(field, checked);
    });
    refreshField(field);
}

void FieldBinder::refresh()
{
    refreshField(-1);
}

void FieldBinder::refreshField(int field)
{
    for (const Binding &b : std::as_const(m_bindings)) {
        // -1 stands for every field, as refresh() passes it.
        if (field >= 0 && b.field != field)
            continue;
        const QVariant value = m_table.value(b.field);
        // A control destroyed since it was bound reads as null through its QPointer and is passed
        // over.
        if (b.editor) {
            const QString text = DataTable::textOf(value);
            // Skipping equal text leaves the editor alone when the user's own edit comes back
            // through valueChanged; the blocker keeps other listeners from taking the refresh as a
            // change.
            if (b.editor->text() != text) {
                const QSignalBlocker block(b.editor);
                b.editor->setText(text);
            }
        }
        if (b.checkBox) {
            const QSignalBlocker block(b.checkBox);
            b.checkBox->setChecked(value.toBool());
        }
    }
}

} // namespace wf
