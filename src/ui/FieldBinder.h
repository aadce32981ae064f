#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QLineEdit;

namespace wf {

class DataTable;

// Binds editors and check boxes to fields of a table, as the Settings, Tags
// and Items tabs need it. A change by the user puts the table into its edit
// state at once and writes the new value into the row buffer; posting is left
// to PostPendingEdits or the next command. Whenever the table's readable
// values change (another Setup, a post, a cancel), every bound control shows
// its field again.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    explicit FieldBinder(DataTable &table, QObject *parent = nullptr);

    // The editor also takes the field's width as its maximum length.
    void bind(QLineEdit *editor, QStringView fieldName);
    void bind(QCheckBox *checkBox, QStringView fieldName);

    // Shows every field again.
    void refresh();
    // The table the controls are bound to.
    DataTable &table() const { return m_table; }

private:
    void refreshField(int field);

    struct Binding
    {
        int field;
        QPointer<QLineEdit> editor;
        QPointer<QCheckBox> checkBox;
    };

    DataTable &m_table;
    QList<Binding> m_bindings;
};

} // namespace wf
