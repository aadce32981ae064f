/*
 * Builds the Settings tab from one fixed table of entries. Each entry names its panel, label,
 * Setup field, kind of control and tooltip. The constructor walks the table in order, opening a
 * new group box whenever the panel title changes, and binds every control to its field through the
 * FieldBinder. The page and feed name fields also get a red problem label that rechecks itself
 * whenever the DataTable reports a relevant change.
 */
#include "app/ui/SettingsTab.h"

#include "base/FolderPaths.h"
#include "model/DataTable.h"
#include "net/ServerAddress.h"
#include "ui/FieldBinder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wf {

namespace {

// These titles name the panels in entries() and also choose each panel's place and form in the
// constructor, which compares against them, so both uses must stay equal.
constexpr char kLinkPanel[] = "File / Link Setup";
constexpr char kFeedPanel[] = "Release Feed";

} // namespace

const QList<SettingsTab::Entry> &SettingsTab::entries()
{
    // Entries of one panel must stand together: a panel title that differs from the previous
    // entry's starts a new box, so a panel split in two becomes two boxes with the same title.
    static const QList<Entry> list = {
        {"Web File Setup", "Filename", setting::Filename, Control::Editor, "The filename of the web page to update"},
        {"Web File Setup", "Server Directory", setting::FileServerDir, Control::Editor, "The location of the web page"},
        {"Web File Setup", "Start Flag", setting::StartTag, Control::Editor,
         "The marker used to indicate the start of the link section"},
        {"Web File Setup", "End Flag", setting::EndTag, Control::Editor,
         "The marker used to indicate the end of the link section"},
        {"Web File Setup", "Preview URL", setting::URL, Control::Editor, "Web address of the web page for previewing"},
        {"Web File Setup", "Store Items on server", setting::FileOnServer, Control::CheckBox, ""},
        {kLinkPanel, "URL Prefix", setting::FileURLPrefix, Control::Editor, ""},
        {kLinkPanel, "Alt. Link Text", setting::AltLinkText, Control::Editor,
         "Text to use instead of the filename as the link text"},
        {kLinkPanel, "Use", setting::UseAltText, Control::CheckBox, ""},
        {"FTP Setup", "User Name", setting::FTPUser, Control::Editor, ""},
        {"FTP Setup", "Password", setting::FTPPassword, Control::Password, ""},
        {"FTP Setup", "Host", setting::FTPHost, Control::Editor, kHostFieldHint},
        {"FTP Setup", "Passive Mode", setting::FTPPassive, Control::CheckBox, ""},
        {kFeedPanel, "Feed File", setting::FeedFile, Control::Editor,
         "An Atom feed of the items, written beside the page by Change File and sent with it (empty: no feed)"},
        {kFeedPanel, "Title", setting::FeedTitle, Control::Editor,
         "The title feed readers list the feed under (empty: the Setup's name)"},
        {kFeedPanel, "Public URL", setting::PublicURL, Control::Editor,
         "The page's public address: the feed links to it, and its relative links are read against it"},
        {kFeedPanel, "Link in the page's head", setting::FeedLinkInHead, Control::CheckBox,
         "Change File puts a <link rel=\"alternate\" type=\"application/atom+xml\"> line in the page's <head>"},
    };
    return list;
}

SettingsTab::SettingsTab(FieldBinder &binder, QWidget *parent) : QWidget(parent)
{
    // "Web File Setup" across the top with "Release Feed" beside it, the two
    // other panels side by side below them; a scroll area keeps everything
    // reachable in a small window.
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    auto *top = new QHBoxLayout;
    // Row 0 holds the top row of panels across both columns; row 1 holds the other panels, one per
    // column.
    grid->addLayout(top, 0, 0, 1, 2);
    QGroupBox *panel = nullptr;
    QFormLayout *form = nullptr;
    int panels = 0;
    for (const Entry &e : entries()) {
        const QString panelTitle = QString::fromLatin1(e.panel);
        if (!panel || panel->title() != panelTitle) {
            panel = new QGroupBox(panelTitle, content);
            form = new QFormLayout(panel);
            form->setVerticalSpacing(4);
            // The link texts are long and their panel shares a row with the
            // FTP panel: their labels stand above them, so the editors take
            // the panel's whole width.
            if (panelTitle == QLatin1String(kLinkPanel))
                form->setRowWrapPolicy(QFormLayout::WrapAllRows);
            // With the present order, Web File Setup (panels 0) goes into the top row with stretch
            // 2. File / Link Setup (1) goes to row 1 column 0, and FTP Setup (2) to row 1 column
            // 1. Release Feed (3) joins the top row with stretch 1, taking about a third of its
            // width.
            if (panels == 0)
                top->addWidget(panel, 2);
            else if (panelTitle == QLatin1String(kFeedPanel))
                top->addWidget(panel, 1);
            else
                grid->addWidget(panel, 1, panels - 1);
            ++panels;
        }
        const QStringView field = e.field;
        QWidget *control = nullptr;
        if (e.control == Control::CheckBox) {
            auto *check = new QCheckBox(QString::fromLatin1(e.label), panel);
            check->setObjectName(QStringLiteral("cb") + field.toString());
            binder.bind(check, field);
            // The feed's panel is narrow: its check box takes the whole row.
            if (form->rowWrapPolicy() == QFormLayout::WrapAllRows || panelTitle == QLatin1String(kFeedPanel))
                form->addRow(check);
            else
                form->addRow(QString(), check);
            control = check;
        } else {
            auto *editor = new QLineEdit(panel);
            editor->setObjectName(QStringLiteral("edt") + field.toString());
            if (e.control == Control::Password) {
                editor->setEchoMode(QLineEdit::Password);
                editor->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
            }
            binder.bind(editor, field);
            form->addRow(QString::fromLatin1(e.label), editor);
            control = editor;
            if (field == setting::FTPHost) {
                // The accepted forms of the Host field, always in sight.
                auto *forms = new QLabel(QStringLiteral("host[:port], ftps://host, sftp://host"), panel);
                forms->setObjectName(QStringLiteral("lblHostForms"));
                forms->setToolTip(QString::fromLatin1(e.hint));
                QFont small = forms->font();
                // The forms line is drawn at 85% of the panel's font size.
                small.setPointSizeF(small.pointSizeF() * 0.85);
                forms->setFont(small);
                form->addRow(QString(), forms);
            }
            if (field == setting::Filename || field == setting::FeedFile) {
                // A name that would lead out of the Wrenfold folder is said
                // at once, in red, below the field; every command refuses it.
                auto *problem = new QLabel(panel);
                problem->setObjectName(QStringLiteral("lbl") + field.toString() + QStringLiteral("Problem"));
                problem->setWordWrap(true);
                problem->setStyleSheet(QStringLiteral("color: #b00020;"));
                // It follows the Setup's value, which typing, another Setup
                // and a reload all change (the editor follows it too, quietly).
                // The feed's name is checked against the page's.
                DataTable &table = binder.table();
                // Field indexes are looked up once; for the page name field both indexes are the
                // same.
                const int fieldIndex = table.field(field);
                const int pageIndex = table.field(setting::Filename);
                const bool feed = field == setting::FeedFile;
                // The lambda holds the table by reference, so the table must outlive the label; an
                // empty problem text hides the label.
                const auto show = [problem, &table, fieldIndex, pageIndex, feed] {
                    const QString name = DataTable::textOf(table.value(fieldIndex));
                    problem->setText(feed ? feedNameProblem(name, DataTable::textOf(table.value(pageIndex)))
                                          : pageNameProblem(name));
                    problem->setVisible(!problem->text().isEmpty());
                };
                // With the label as context, the connections end when it is destroyed. A negative
                // index also reruns the check, as does any change to the page name, which the feed
                // name is checked against.
                connect(&table, &DataTable::valueChanged, problem, [show, fieldIndex, pageIndex](int changed) {
                    if (changed < 0 || changed == fieldIndex || changed == pageIndex)
                        show();
                });
                connect(&table, &DataTable::resetDone, problem, show);
                // The first check shows the state of the Setup loaded now, before any change
                // arrives.
                show();
                form->addRow(QString(), problem);
            }
        }
        // Every control gets its entry's hint as its tooltip, empty for entries without one.
        control->setToolTip(QString::fromLatin1(e.hint));
    }
    // The empty row 2 takes all spare height, keeping the panels at the top.
    grid->setRowStretch(2, 1);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // The content follows the viewport's width with the horizontal bar off, so only a vertical
    // scroll bar can appear.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    // No margins here: the grid's own 4-pixel margins frame the content.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

} // namespace wf
