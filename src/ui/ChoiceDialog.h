#pragma once

#include "base/UserPrompts.h"

#include <QDialog>

class QTreeWidget;

namespace wf {

// The window's form of UserPrompts::chooseRow() and confirmRows(): the
// text, the rows in columns under their headings with the first row
// selected, and OK and Cancel. A double click on a row chooses it, unless
// the choice has a column to edit: then a double click (or F2) edits that
// column's cell.
class ChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChoiceDialog(const RowChoice &choice, QWidget *parent = nullptr);

    // The index of the selected row; -1 when none is.
    int chosenRow() const;
    // The rows as the user left them, edited cells included.
    QList<QStringList> rows() const;

private:
    QTreeWidget *m_rows;
};

} // namespace wf
