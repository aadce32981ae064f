#include "app/ui/TfmMain.h"

#include "app/FirstStart.h"
#include "app/Session.h"
#include "app/ui/AboutBox.h"
#include "app/ui/SettingsTab.h"
#include "app/ui/TagsTab.h"
#include "app/ui/TransferBar.h"
#include "base/CommandErrors.h"
#include "command/FileHasher.h"
#include "items/ui/ItemsTab.h"
#include "log/SessionLog.h"
#include "log/ui/StatusList.h"
#include "model/DataTable.h"
#include "net/FtpClient.h"
#include "page/LineDiff.h"
#include "page/ui/ActionsPanel.h"
#include "page/ui/PageEditor.h"
#include "ui/FieldBinder.h"
#include "ui/LazyPage.h"
#include "ui/LogSplitter.h"
#include "ui/VisibleTextDelegate.h"
#include "upload/ui/UploadTab.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace wf {

namespace {

// How long a message stays in the status bar.
constexpr int kStatusMessageMs = 15000;

} // namespace

TfmMain::TfmMain(Session &session, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_settingsBinder(new FieldBinder(session.tSettings(), this))
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(m_session.caption());
    resize(774, 500);

    m_mainTabs = new QTabWidget(this);
    m_mainTabs->setObjectName(QStringLiteral("pcMain"));
    m_mainTabs->addTab(buildMainTab(), QStringLiteral("Main"));
    // Only the Main tab is in front at start-up: the other tabs make their
    // controls when they are first opened. The Items tab makes its tool bar at
    // once (the widest of the tabs, it sets how narrow the window may be) and
    // its grid when first shown.
    auto *items = new ItemsTab(m_session, *m_settingsBinder, m_mainTabs);
    m_mainTabs->addTab(items, QStringLiteral("Items"));
    m_itemsTab = items;
    auto *tags = new LazyPage([this](QWidget *page) { return new TagsTab(*m_settingsBinder, page); }, m_mainTabs);
    m_mainTabs->addTab(tags, QStringLiteral("Tags"));
    // A page made late is greyed out as a whole: its controls, made or not
    // yet, follow it.
    m_busyDisabled << items << tags;
    m_uploadPage = new LazyPage([this](QWidget *page) { return buildUploadTab(page); }, m_mainTabs);
    m_mainTabs->addTab(m_uploadPage, QStringLiteral("Upload Files"));
    setCentralWidget(m_mainTabs);
    // Both clients' transfers, whichever tab started them.
    m_transferBar = new TransferBar(this);
    m_transferBar->watch(m_session.ftpGet());
    m_transferBar->watch(m_session.ftpSend());
    m_transferBar->watch(m_session.hasher());
    statusBar()->addWidget(m_transferBar, 1);
    connect(m_transferBar, &TransferBar::cancelRequested, &m_session, &Session::cancelByUser);
    connect(&m_session, &Session::stepStarted, m_transferBar, &TransferBar::setStep);
    connect(&m_session, &Session::busyChanged, m_transferBar, [this](bool busy) {
        if (!busy)
            m_transferBar->commandEnded();
    });
    // A message in the status bar would hide the progress: a transfer that
    // starts takes the bar over.
    for (FtpClient *client : {&m_session.ftpGet(), &m_session.ftpSend()})
        connect(client, &FtpClient::transferStarted, statusBar(), &QStatusBar::clearMessage);
    connect(&m_session.hasher(), &FileHasher::started, statusBar(), &QStatusBar::clearMessage);
    buildMenus();

    connect(&m_session, &Session::captionChanged, this, &QWidget::setWindowTitle);
    connect(&m_session, &Session::busyChanged, this, &TfmMain::applyBusy);
    connect(&m_session, &Session::setupChanged, m_settingsBinder, &FieldBinder::refresh);
    connect(&m_session, &Session::setupChanged, this, &TfmMain::showFirstStartHint);
    connect(&m_session.lTrace(), &QAbstractItemModel::modelReset, this, &TfmMain::showFirstStartHint);
}

TfmMain::~TfmMain() = default;

void TfmMain::applyBusy(bool busy)
{
    // While a command runs (a transfer can take minutes), every other
    // command waits: the Session would refuse it anyway, and a greyed
    // control says so before the click. The status lists, Print, Help and
    // closing the window (which stops the transfer) stay.
    for (QWidget *widget : std::as_const(m_busyDisabled))
        widget->setEnabled(!busy);
    for (QAction *action : std::as_const(m_busyDisabledActions))
        action->setEnabled(!busy);
    if (m_uploadTab)
        m_uploadTab->setCommandsEnabled(!busy);
}

bool TfmMain::run(const std::function<void()> &command)
{
    return runCommand(m_session.prompts(), command);
}

void TfmMain::showFirstStartHint()
{
    const DataTable &settings = m_session.tSettings();
    const bool fresh =
        m_session.hasSetup() && neverReachedItsServer({m_session.programFolder(), m_session.currentSetupName(),
                                                       settings.text(setting::Filename),
                                                       settings.text(setting::FTPHost), m_session.trustFilePath()});
    m_lTrace->setPlaceholderText(fresh ? firstStartHint() : QString());
}

void TfmMain::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *newSetup = file->addAction(QStringLiteral("&New"), QKeySequence::New, this,
                                        [this] { run([this] { m_session.newSetup(); }); });
    newSetup->setObjectName(QStringLiteral("mnuNew"));
    QAction *open = file->addAction(QStringLiteral("&Open"), QKeySequence::Open, this,
                                    [this] { run([this] { m_session.openSetup(); }); });
    open->setObjectName(QStringLiteral("mnuOpen"));
    QAction *save = file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this,
                                    [this] { run([this] { m_session.saveSetup(); }); });
    QAction *saveAs = file->addAction(QStringLiteral("Save &As"), QKeySequence::SaveAs, this,
                                      [this] { run([this] { m_session.saveSetupAs(); }); });
    file->addSeparator();
    QAction *publish = file->addAction(QStringLiteral("&Publish"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this,
                                       &TfmMain::publishTriggered);
    publish->setObjectName(QStringLiteral("mnuPublish"));
    publish->setToolTip(QStringLiteral("Log On, Get File, Change File, Send File and Log Off in one go"));
    QAction *restore = file->addAction(QStringLiteral("&Restore Previous Page..."), this, &TfmMain::restoreTriggered);
    restore->setObjectName(QStringLiteral("mnuRestore"));
    m_busyDisabledActions << newSetup << open << save << saveAs << publish << restore;
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), QKeySequence::Quit, this, &QWidget::close);

    QMenu *items = menuBar()->addMenu(QStringLiteral("&Items"));
    QAction *addFromFiles =
        items->addAction(QStringLiteral("Add from &Files..."), this, &TfmMain::addFromFilesTriggered);
    addFromFiles->setObjectName(QStringLiteral("mnuAddFromFiles"));
    QAction *checkFiles =
        items->addAction(QStringLiteral("&Check Files on Server"), this, &TfmMain::mnuCheckFilesClick);
    checkFiles->setObjectName(QStringLiteral("mnuCheckFiles"));
    checkFiles->setToolTip(QStringLiteral("Look in the upload folder for each item's file"));
    m_busyDisabledActions << addFromFiles << checkFiles;

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *guide =
        help->addAction(QStringLiteral("Wrenfold &Help"), QKeySequence::HelpContents, this, &TfmMain::helpTriggered);
    guide->setObjectName(QStringLiteral("mnuWFHelp"));
    help->addAction(QStringLiteral("&About"), this, &TfmMain::aboutTriggered);

    // The second Exit stands at the right end of the menu bar.
    auto *exit = new QToolButton(menuBar());
    exit->setText(QStringLiteral("E&xit"));
    exit->setAutoRaise(true);
    connect(exit, &QToolButton::clicked, this, &QWidget::close);
    menuBar()->setCornerWidget(exit, Qt::TopRightCorner);
}

QWidget *TfmMain::buildLogPanel(StatusList *list, const QString &printName, const QString &saveName)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("Session Status:"), panel);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    layout->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    auto *print = new QPushButton(QStringLiteral("Print"), panel);
    print->setObjectName(printName);
    print->setToolTip(QStringLiteral("Print Session Status"));
    auto *save = new QPushButton(QStringLiteral("Save"), panel);
    save->setObjectName(saveName);
    save->setToolTip(QStringLiteral("Save Session Status"));
    buttons->addWidget(print);
    buttons->addWidget(save);
    m_busyDisabled << save;
    layout->addLayout(buttons);
    connect(print, &QPushButton::clicked, this, &TfmMain::printLogClicked);
    connect(save, &QPushButton::clicked, this, &TfmMain::saveLogClicked);
    // Clear asks through the Session's prompts.
    list->setPrompts(&m_session.prompts());
    return panel;
}

QWidget *TfmMain::buildMainTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tsMain"));
    m_lTrace = new StatusList(m_session.lTrace(), tab);
    m_lTrace->setObjectName(QStringLiteral("lTrace"));

    m_notebookTabs = new QTabWidget(tab);
    m_notebookTabs->setObjectName(QStringLiteral("pcNotebook"));
    // The Actions panel is in front at start-up; the File View editor and the
    // Settings are made when first opened, and the editor also when Change
    // File shows a page in it.
    m_fileViewPage = new LazyPage(
        [](QWidget *page) {
            auto *editor = new PageEditor(page);
            editor->setObjectName(QStringLiteral("Memo1"));
            return editor;
        },
        m_notebookTabs);
    m_actions = new ActionsPanel(
        m_session, [this]() -> PageEditor & { return *pageEditor(); }, m_notebookTabs);
    m_notebookTabs->addTab(m_actions, QStringLiteral("Actions"));
    auto *settings =
        new LazyPage([this](QWidget *page) { return new SettingsTab(*m_settingsBinder, page); }, m_notebookTabs);
    m_notebookTabs->addTab(settings, QStringLiteral("Settings"));
    m_busyDisabled << m_actions << settings;
    m_notebookTabs->addTab(m_fileViewPage, QStringLiteral("File View"));
    m_lFiles = new QListView(m_notebookTabs);
    m_lFiles->setItemDelegate(new VisibleTextDelegate(m_lFiles));
    m_lFiles->setObjectName(QStringLiteral("lFiles"));
    m_lFiles->setModel(&m_session.lFiles());
    m_lFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_notebookTabs->addTab(m_lFiles, QStringLiteral("Server View"));

    auto *layout = new QHBoxLayout(tab);
    auto *splitter = new LogSplitter(
        buildLogPanel(m_lTrace, QStringLiteral("btnLogPrint"), QStringLiteral("btnLogSave")), m_notebookTabs, tab);
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->onMovedByUser(this, [this](int width) {
        LogPanelWidths widths = m_session.logPanelWidths();
        widths.main = width;
        m_session.setLogPanelWidths(widths);
    });
    m_mainSplitter = splitter;
    layout->addWidget(splitter);
    return tab;
}

QWidget *TfmMain::buildUploadTab(QWidget *page)
{
    auto *ftpTrace = new StatusList(m_session.lFTPTrace());
    ftpTrace->setObjectName(QStringLiteral("lFTPTrace"));
    QWidget *ftpLogPanel = buildLogPanel(ftpTrace, QStringLiteral("btnFTPLogPrint"), QStringLiteral("btnFTPLogSave"));
    m_uploadTab = new UploadTab(m_session, *m_settingsBinder, ftpLogPanel, page);
    m_uploadTab->setObjectName(QStringLiteral("tsUpLoad"));
    // Lines added before the tab was first opened: the list shows its end,
    // as it does whenever a line is added.
    if (ftpTrace->model()->rowCount() > 0)
        ftpTrace->scrollToBottom();
    // Opened while a command runs, the tab is greyed out as the rest is.
    applyBusy(m_session.isBusy());
    return m_uploadTab;
}

PageEditor *TfmMain::pageEditor() const
{
    return static_cast<PageEditor *>(m_fileViewPage->content());
}

SessionLog &TfmMain::activeLog() const
{
    return m_mainTabs->currentWidget() == m_uploadPage ? m_session.lFTPTrace() : m_session.lTrace();
}

void TfmMain::publishTriggered()
{
    // The steps' status lines are on the Main tab, and the File View shows
    // the page as it was sent.
    m_mainTabs->setCurrentIndex(0);
    LineDiff changes;
    // The page view shows what Publish changed once the command has returned,
    // also when a later step failed: reading the page may fail in its turn
    // (another program deleted it meanwhile), and that failure is shown too.
    run([&] { m_session.publish(false, &changes); });
    if (changes.isEmpty())
        return;
    run([&] {
        pageEditor()->setPageText(m_session.pageText());
        pageEditor()->markChanges(changes);
    });
}

void TfmMain::mnuCheckFilesClick()
{
    m_mainTabs->setCurrentWidget(m_itemsTab);
    m_itemsTab->btnCheckFilesClick();
}

void TfmMain::addFromFilesTriggered()
{
    m_mainTabs->setCurrentWidget(m_itemsTab);
    m_itemsTab->addFromFilesClicked();
}

void TfmMain::restoreTriggered()
{
    run([this] { m_session.restorePage(); });
}

void TfmMain::saveLogClicked()
{
    // A message from an earlier Save must not stand beside a failed one.
    statusBar()->clearMessage();
    QString path;
    if (run([&] { path = m_session.saveLog(activeLog()); }))
        statusBar()->showMessage(QStringLiteral("Status log saved to %1").arg(QDir::toNativeSeparators(path)),
                                 kStatusMessageMs);
}

void TfmMain::printLogClicked()
{
    run([this] { m_session.printLog(activeLog()); });
}

void TfmMain::helpTriggered()
{
    m_session.openHelp();
}

void TfmMain::aboutTriggered()
{
    AboutBox box(windowIcon(), this);
    box.exec();
}

bool TfmMain::event(QEvent *event)
{
    // The items held back by the start-up's prefetch are read once the
    // first frame is painted: read beside the frame's painting, on a machine
    // of two processors, they slowed it down.
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QMetaObject::invokeMethod(
            this, [this] { m_session.releaseStartUpItems(); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_notebookTabs->setCurrentWidget(m_actions);
    m_mainTabs->setCurrentIndex(0);
    m_session.startUp();
    // The Main tab's status panel as the last run left it (the Upload Files
    // tab is built later and reads it then).
    m_mainSplitter->setLogPanelWidth(m_session.logPanelWidths().main);
    if (m_session.itemsArriving()) {
        // A large Setup's items are still being read; the commands wait
        // (greyed) until they are there, and the status bar says why.
        const QString reading =
            QStringLiteral("Reading the items of the Setup \"%1\"...").arg(m_session.currentSetupName());
        statusBar()->showMessage(reading);
        connect(
            &m_session, &Session::busyChanged, this,
            [this, reading](bool busy) {
                if (!busy && statusBar()->currentMessage() == reading)
                    statusBar()->clearMessage();
            },
            Qt::SingleShotConnection);
    }
    if (!m_session.hasSetup()) {
        // Every Setup it could open is in use by another Wrenfold, as the
        // messages said: this window has nothing to work on, so it closes,
        // writing nothing.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_settingsBinder->refresh();
    showFirstStartHint();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Closing stops a running transfer (see Session::closeDown()): the
    // person decides first, and No keeps it running.
    if (m_session.transferRunning() &&
        m_session.prompts().message(MessageIcon::Question, QStringLiteral("A transfer is running. Stop it and close?"),
                                    MessageButtons::YesNo, Answer::No) != Answer::Yes) {
        event->ignore();
        return;
    }
    bool saved = true;
    run([&] { saved = m_session.closeDown(); });
    // A file that could not be written has been warned of; closing now would
    // lose what only the window still holds, so the user chooses.
    if (!saved && m_session.prompts().message(MessageIcon::Warning,
                                              QStringLiteral("Not everything could be saved (see the message before "
                                                             "this one). Close anyway and lose what was not saved?"),
                                              MessageButtons::YesNo, Answer::No) != Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace wf
