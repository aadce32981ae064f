/*
 * Builds a dialog from a RowChoice: a wrapped label, a tree of rows under the choice's headings,
 * and OK and Cancel. When the choice names editable columns, editing goes only through a double
 * click or F2, steered to an allowed column; otherwise a double click accepts. Once the dialog
 * closes, chosenRow() reads the current item and rows() reads back every cell.
 */
#include "ui/ChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wf {

ChoiceDialog::ChoiceDialog(const RowChoice &choice, QWidget *parent) : QDialog(parent), m_rows(new QTreeWidget(this))
{
    setWindowTitle(choice.title);
    auto *text = new QLabel(choice.text, this);
    text->setWordWrap(true);

    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setRootIsDecorated(false);
    m_rows->setUniformRowHeights(true);
    m_rows->setAllColumnsShowFocus(true);
    m_rows->setHeaderLabels(choice.columns);
    for (const QStringList &row : choice.rows) {
        auto *item = new QTreeWidgetItem(row);
        // The flag is per item, so it opens every cell of the row; the edit triggers switched off
        // below keep the user to the editable columns.
        if (!choice.editableColumns.isEmpty())
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_rows->addTopLevelItem(item);
    }
    if (!choice.editableColumns.isEmpty()) {
        // Only those columns can be edited: the others are what was found. A
        // cell of another column opens the first editable one of its row.
        const QList<int> editable = choice.editableColumns;
        // The list is copied into the lambda, so it stays valid after the choice is gone; with
        // editable {2}, a double click in column 0 edits column 2.
        const auto editableOf = [editable](int column) {
            return editable.contains(column) ? column : editable.first();
        };
        m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(m_rows, &QTreeWidget::itemDoubleClicked, this,
                [this, editableOf](QTreeWidgetItem *item, int column) { m_rows->editItem(item, editableOf(column)); });
        auto *edit = new QShortcut(QKeySequence(Qt::Key_F2), m_rows);
        connect(edit, &QShortcut::activated, this, [this, editableOf] {
            if (QTreeWidgetItem *item = m_rows->currentItem())
                m_rows->editItem(item, editableOf(m_rows->currentColumn()));
        });
    }
    // Run after the rows are in, so each width fits its longest cell as well as its heading.
    for (int column = 0; column < choice.columns.size(); ++column)
        m_rows->resizeColumnToContents(column);
    if (m_rows->topLevelItemCount() > 0)
        m_rows->setCurrentItem(m_rows->topLevelItem(0));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // With no rows OK stays greyed, and the dialog can only be left by Cancel or by closing it.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(m_rows->topLevelItemCount() > 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (choice.editableColumns.isEmpty())
        connect(m_rows, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_rows, 1);
    layout->addWidget(buttons);
    resize(420, 360);
}

QList<QStringList> ChoiceDialog::rows() const
{
    QList<QStringList> rows;
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_rows->topLevelItem(i);
        QStringList row;
        // Each row gets one entry per column of the tree, an empty one where the given row was
        // shorter.
        for (int column = 0; column < m_rows->columnCount(); ++column)
            row << item->text(column);
        rows << row;
    }
    return rows;
}

int ChoiceDialog::chosenRow() const
{
    QTreeWidgetItem *item = m_rows->currentItem();
    return item ? m_rows->indexOfTopLevelItem(item) : -1;
}

} // namespace wf
