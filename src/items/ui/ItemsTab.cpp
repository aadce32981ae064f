/*
 * Builds the Items tab: a two-row tool bar over an item grid that is made lazily, and sends every
 * user command to the Session through run(), so that a failure ends in the error box instead of
 * leaving the slot. The grid and its ItemTableModel exist only after the LazyPage has built them:
 * grdFiles() and model() force that build, and showFileMarks() returns early until then. The
 * Session reports back through signals: sortDirectionApplied sets the radio buttons, and
 * serverFilesChecked turns the last server check into marks on the rows. The current row is kept
 * in step both ways: tFiles moves the grid, and a record focused in the grid moves tFiles.
 */
#include "items/ui/ItemsTab.h"

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "items/ItemTableModel.h"
#include "items/ui/ItemGrid.h"
#include "items/ui/TfmItemWiz.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "ui/FieldBinder.h"
#include "ui/LazyPage.h"
#include "upload/ServerFiles.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace wf {

ItemsTab::ItemsTab(Session &session, FieldBinder &settingsBinder, QWidget *parent)
    : QWidget(parent), m_session(session),
      m_showItemWizard([this](bool editing, DataTable &tFiles, const QString &startFolder) {
          // The default opener reads the ChecksumTagShow setting each time it opens a wizard, so a
          // change to the setting applies from the next opening on; the wizard is parented to the
          // tab's window.
          ShowItemWizard(editing, tFiles, startFolder, m_session.prompts(), window(),
                         m_session.tSettings().yesNo(setting::ChecksumTagShow));
      })
{
    setObjectName(QStringLiteral("tsItems"));
    // The grid of a large Setup takes a while to make, and the tab is not in
    // front at start-up: the grid is made when the tab is first shown (or the
    // grid asked for), showing the items and the current one as they stand
    // then.
    m_gridPage = new LazyPage([this](QWidget *page) { return buildGrid(page); }, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar(settingsBinder));
    layout->addWidget(m_gridPage, 1);
    connect(&m_session, &Session::sortDirectionApplied, this, &ItemsTab::showSortDirection);
    connect(&m_session, &Session::serverFilesChecked, this, &ItemsTab::showFileMarks);
}

ItemsTab::~ItemsTab() = default;

ItemGrid *ItemsTab::grdFiles() const
{
    // content() is called only to build the page if it is not built yet; buildGrid sets m_itemGrid
    // and m_model, which are null before that.
    m_gridPage->content();
    return m_itemGrid;
}

ItemTableModel *ItemsTab::model() const
{
    m_gridPage->content();
    return m_model;
}

QWidget *ItemsTab::buildGrid(QWidget *page)
{
    // The model belongs to the tab, while the grid belongs to the lazily built page.
    m_model = new ItemTableModel(m_session.tFiles(), this);
    m_itemGrid = new ItemGrid(*m_model, page);
    DataTable &tFiles = m_session.tFiles();
    connect(&tFiles, &DataTable::currentRowChanged, m_itemGrid, &ItemGrid::showRecord);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { m_itemGrid->showRecord(m_session.tFiles().currentRow()); });
    connect(m_itemGrid, &ItemGrid::recordFocused, this,
            [this](int row) { run([this, row] { m_session.tFiles().setCurrentRow(row); }); });
    connect(m_itemGrid, &ItemGrid::viewDoubleClicked, this, &ItemsTab::gridDoubleClicked);
    connect(m_itemGrid, &ItemGrid::editKeyPressed, this, &ItemsTab::editClicked);
    connect(m_itemGrid, &ItemGrid::deleteKeyPressed, this, &ItemsTab::deleteClicked);
    connect(m_itemGrid, &ItemGrid::insertKeyPressed, this, &ItemsTab::newClicked);
    connect(m_itemGrid, &ItemGrid::filesDropped, this, &ItemsTab::addFiles);
    // The grid is made after tFiles may already have a current row and after a server check may
    // already have run. It is therefore brought up to date here: showFileMarks() returned early
    // while m_model was still null.
    m_itemGrid->showRecord(tFiles.currentRow());
    showFileMarks();
    return m_itemGrid;
}

QWidget *ItemsTab::buildToolBar(FieldBinder &settingsBinder)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("plToolBar"));
    const auto button = [bar](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), bar);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Alt+N, Alt+E, Alt+D and Alt+R: letters that the menu bar (File,
    // Items, Help, Exit) leaves free.
    QPushButton *btnNew = button("btnNew", "&New");
    QPushButton *btnEdit = button("btnEdit", "&Edit");
    QPushButton *btnDelete = button("btnDelete", "&Delete");
    QPushButton *btnAddFromFiles = button("btnAddFromFiles", "Add f&rom Files...");
    btnAddFromFiles->setToolTip(QStringLiteral("Add an item for each of several files; files can also be dropped on "
                                               "the list"));
    QPushButton *btnCheckFiles = button("btnCheckFiles", "Chec&k Files on Server");
    btnCheckFiles->setToolTip(QStringLiteral("Look in the upload folder for each item's file and mark the items whose "
                                             "file is missing or differs"));
    m_ascendingButton = new QRadioButton(QStringLiteral("Ascending"), bar);
    m_ascendingButton->setObjectName(QStringLiteral("rbAscend"));
    m_descendingButton = new QRadioButton(QStringLiteral("Descending"), bar);
    m_descendingButton->setObjectName(QStringLiteral("rbDescend"));
    auto *linksInTitle = new QCheckBox(QStringLiteral("Use Title as link"), bar);
    linksInTitle->setObjectName(QStringLiteral("cbLinksInTitle"));
    // The binder keeps these two check boxes and their settings in step, so this tab has no
    // handlers of its own for them.
    settingsBinder.bind(linksInTitle, setting::LinksInTitle);
    auto *bulletItems = new QCheckBox(QStringLiteral("Bullet Items"), bar);
    bulletItems->setObjectName(QStringLiteral("cbBulletItems"));
    settingsBinder.bind(bulletItems, setting::BulletItems);

    // Two rows, so that the window keeps its width: the commands, then the
    // order and the list-wide options.
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *commands = new QHBoxLayout;
    commands->addWidget(btnNew);
    commands->addWidget(btnEdit);
    commands->addWidget(btnDelete);
    commands->addWidget(btnAddFromFiles);
    commands->addWidget(btnCheckFiles);
    commands->addStretch(1);
    rows->addLayout(commands);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);
    row->addWidget(m_ascendingButton);
    row->addWidget(m_descendingButton);
    row->addSpacing(16);
    row->addWidget(linksInTitle);
    row->addWidget(bulletItems);
    row->addStretch(1);

    connect(btnNew, &QPushButton::clicked, this, &ItemsTab::newClicked);
    connect(btnEdit, &QPushButton::clicked, this, &ItemsTab::editClicked);
    connect(btnDelete, &QPushButton::clicked, this, &ItemsTab::deleteClicked);
    connect(btnAddFromFiles, &QPushButton::clicked, this, &ItemsTab::addFromFilesClicked);
    connect(btnCheckFiles, &QPushButton::clicked, this, &ItemsTab::btnCheckFilesClick);
    // Only a change of the checked button counts: clicking the radio button
    // that is already checked does nothing.
    connect(m_ascendingButton, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            ascendingClicked();
    });
    connect(m_descendingButton, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            descendingClicked();
    });
    return bar;
}

void ItemsTab::setShowItemWizard(ItemCommands::ShowItemWizard showItemWizard)
{
    m_showItemWizard = std::move(showItemWizard);
}

bool ItemsTab::run(const std::function<void()> &command)
{
    // Returns what runCommand returns. The wizard uses the same call and accepts only when it is
    // true, so true means that the command ran without failing, and false means that its error
    // went to the Session's prompts.
    return runCommand(m_session.prompts(), command);
}

void ItemsTab::newClicked()
{
    // The Session opens whatever m_showItemWizard holds at the moment of the click, so an opener
    // set later through setShowItemWizard takes effect.
    run([this] { m_session.newItem(m_showItemWizard); });
}

void ItemsTab::editClicked()
{
    run([this] { m_session.editItem(m_showItemWizard); });
}

void ItemsTab::gridDoubleClicked()
{
    // A double click on the grid does exactly what Edit does.
    editClicked();
}

void ItemsTab::deleteClicked()
{
    run([this] { m_session.deleteItem(); });
}

void ItemsTab::addFromFilesClicked()
{
    run([this] { m_session.addItemsFromFiles(); });
}

void ItemsTab::btnCheckFilesClick()
{
    run([this] { m_session.checkFilesOnServer(); });
}

void ItemsTab::showFileMarks()
{
    if (!m_model)
        return;
    using Mark = ItemTableModel::FileMark;
    QHash<QString, ItemTableModel::FileMarkOf> marks;
    // The marks are keyed by file name. When two checks name the same file, QHash::insert keeps
    // only the later one.
    for (const ServerFileCheck &check : m_session.serverFileChecks()) {
        Mark mark = Mark::Unknown;
        switch (check.state) {
        case ServerFileState::Present:
            mark = Mark::Present;
            break;
        case ServerFileState::Missing:
            mark = Mark::Missing;
            break;
        case ServerFileState::OtherSize:
        // A file whose size differs and a file whose checksum differs both get the same Differs
        // mark.
        case ServerFileState::OtherChecksum:
            mark = Mark::Differs;
            break;
        // A check in the Unknown state keeps Mark::Unknown, which was set before the switch.
        case ServerFileState::Unknown:
            break;
        }
        // The text that goes with each mark is the file name followed by one space and the check's
        // reason.
        marks.insert(check.fileName, {mark, check.fileName + QLatin1Char(' ') + check.reason});
    }
    // The new marks replace all of the model's earlier marks, so files that are absent from this
    // check lose their marks.
    m_model->setFileMarks(std::move(marks));
}

void ItemsTab::addFiles(const QStringList &paths)
{
    run([this, &paths] { m_session.addItems(paths); });
}

void ItemsTab::ascendingClicked()
{
    run([this] { m_session.setSortDescending(false); });
}

void ItemsTab::descendingClicked()
{
    run([this] { m_session.setSortDescending(true); });
}

void ItemsTab::showSortDirection(bool descending)
{
    // While the signals are blocked, the toggled handlers do not fire, so showing a direction that
    // the Session has already applied does not call setSortDescending again.
    const QSignalBlocker blockAscend(m_ascendingButton);
    const QSignalBlocker blockDescend(m_descendingButton);
    m_ascendingButton->setChecked(!descending);
    m_descendingButton->setChecked(descending);
}

} // namespace wf
