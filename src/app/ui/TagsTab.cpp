/*
 * Builds the Tags tab from two panels side by side: a grid of editable tag rows and a read-only
 * table of common HTML tags. Each grid row comes from one tag trio; its check box and editors are
 * bound through the FieldBinder to the trio's fields and named "cb" or "edt" plus the field name.
 * The constructor gives the rows stretch 1 and the reference stretch 0, so the rows take any extra
 * width and the table keeps its minimum width.
 */
#include "app/ui/TagsTab.h"

#include "model/Fields.h"
#include "ui/FieldBinder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

namespace wf {

const QList<TagsTab::ReferenceTag> &TagsTab::commonHtmlTags()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the run.
    static const QList<ReferenceTag> tags = {
        {"Defines a paragraph", "<p>", "</p>"},
        {"Inserts a single line break", "<br>", ""},
        {"Defines a horizontal rule", "<hr>", ""},
        {"Defines bold text", "<b>", "</b>"},
        {"Defines italic text", "<i>", "</i>"},
        {"Defines emphasized text", "<em>", "</em>"},
        {"Defines big text", "<big>", "</big>"},
        {"Defines strong text", "<strong>", "</strong>"},
        {"Defines small text ", "<small>", "</small>"},
        {"Defines superscripted text", "<sup>", "</sup>"},
        {"Defines subscripted text", "<sub>", "</sub>"},
        {"Defines underlined text", "<u>", "</u>"},
        {"Defines centered text", "<center>", "</center>"},
        {"Defines an anchor", "<a>", "</a>"},
        {"Defines a table", "<table>", "</table>"},
        {"Defines a table header", "<th>", "</th>"},
        {"Defines a table row", "<tr>", "</tr>"},
    };
    return tags;
}

TagsTab::TagsTab(FieldBinder &binder, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(buildRows(binder), 1);
    layout->addWidget(buildReference(), 0);
}

QWidget *TagsTab::buildRows(FieldBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Tags"), this);
    auto *grid = new QGridLayout(box);
    int r = 0;
    // Grid columns: 0 check box, 1 "Start" label, 2 start editor, 3 "End" label, 4 end editor.
    for (const TagTrio &trio : fields::tagTrios()) {
        auto *show = new QCheckBox(trio.label.toString(), box);
        show->setObjectName(QStringLiteral("cb") + trio.show.toString());
        binder.bind(show, trio.show);
        grid->addWidget(show, r, 0);
        grid->addWidget(new QLabel(QStringLiteral("Start"), box), r, 1);
        auto *start = new QLineEdit(box);
        start->setObjectName(QStringLiteral("edt") + trio.start.toString());
        binder.bind(start, trio.start);
        grid->addWidget(start, r, 2);
        // A trio with an empty end field leaves columns 3 and 4 of its row blank.
        if (!trio.end.isEmpty()) {
            grid->addWidget(new QLabel(QStringLiteral("End"), box), r, 3);
            auto *end = new QLineEdit(box);
            end->setObjectName(QStringLiteral("edt") + trio.end.toString());
            binder.bind(end, trio.end);
            grid->addWidget(end, r, 4);
        }
        ++r;
    }
    // Columns 2 and 4 share extra width equally, and row r, one past the last trio, takes all
    // extra height. With 10 trios, row 10 is that empty stretch row, so the rows stay packed at
    // the top.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(r, 1);
    return box;
}

QWidget *TagsTab::buildReference()
{
    auto *box = new QGroupBox(QStringLiteral("Common HTML Tags"), this);
    const QList<ReferenceTag> &tags = commonHtmlTags();
    // The row count follows the list, so adding an entry to commonHtmlTags() adds a table row.
    auto *table = new QTableWidget(static_cast<int>(tags.size()), 3, box);
    table->setObjectName(QStringLiteral("tblCommonTags"));
    table->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Start"), QStringLiteral("End")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < tags.size(); ++i) {
        const ReferenceTag &tag = tags.at(i);
        table->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(tag.description)));
        table->setItem(i, 1, new QTableWidgetItem(QString::fromLatin1(tag.start)));
        table->setItem(i, 2, new QTableWidgetItem(QString::fromLatin1(tag.end)));
    }
    // Columns are sized to their contents first; only then does the width sum below reflect the
    // text.
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for all three columns, so that no tag is cut off.
    int width = table->frameWidth() * 2 + table->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < 3; ++column)
        width += table->columnWidth(column);
    // The horizontal scroll bar is off. The sum of both frame edges, the vertical scroll bar and
    // all three columns keeps the tags from being cut when the vertical bar appears.
    table->setMinimumWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(table);
    return box;
}

} // namespace wf
