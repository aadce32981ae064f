#pragma once

#include <QMainWindow>

class QAction;
class QListView;
class QPushButton;
class QTabWidget;

namespace wf {

class ActionsPanel;
class FieldBinder;
class ItemsTab;
class LazyPage;
class LogSplitter;
class PageEditor;
class Session;
class SessionLog;
class StatusList;
class TransferBar;
class UploadTab;

// The main window. It exists for the whole run, binds its controls to the
// Session's tables and logs, and forwards every action to a Session method;
// any failure that leaves a command is shown in the error box.
class TfmMain : public QMainWindow
{
    Q_OBJECT

public:
    // The Session (and the prompts it was given) must outlive the window.
    explicit TfmMain(Session &session, QWidget *parent = nullptr);
    ~TfmMain() override;

    Session &session() const { return m_session; }
    QTabWidget *mainTabs() const { return m_mainTabs; }
    QTabWidget *notebookTabs() const { return m_notebookTabs; }
    ActionsPanel *actions() const { return m_actions; }
    // The File View editor, made first when it is not yet.
    PageEditor *pageEditor() const;
    StatusList *lTrace() const { return m_lTrace; }
    QListView *lFiles() const { return m_lFiles; }
    TransferBar *transferBar() const { return m_transferBar; }

    // The status log of the tab in front: lFTPTrace on the Upload Files
    // tab, lTrace everywhere else.
    SessionLog &activeLog() const;

    // The commands of the window, as the buttons and menus run them. Save
    // says in the status bar where it wrote the log.
    // Publish (Ctrl+Shift+P): the five page steps in one go; the File View
    // then shows the page as Change File made it.
    void publishTriggered();
    // Items > "Add from Files...": the Items tab's command.
    void addFromFilesTriggered();
    void mnuCheckFilesClick();
    void restoreTriggered();
    void saveLogClicked();
    void printLogClicked();
    void helpTriggered();
    void aboutTriggered();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void applyBusy(bool busy);
    QWidget *buildMainTab();
    QWidget *buildLogPanel(StatusList *list, const QString &printName, const QString &saveName);
    QWidget *buildUploadTab(QWidget *page);
    bool run(const std::function<void()> &command);
    // The empty lTrace shows where to start while the Setup in force has
    // never reached its server here (see neverReachedItsServer()).
    void showFirstStartHint();

    Session &m_session;
    FieldBinder *m_settingsBinder;
    QTabWidget *m_mainTabs = nullptr;
    QTabWidget *m_notebookTabs = nullptr;
    LogSplitter *m_mainSplitter = nullptr;
    ActionsPanel *m_actions = nullptr;
    LazyPage *m_fileViewPage = nullptr;
    StatusList *m_lTrace = nullptr;
    QListView *m_lFiles = nullptr;
    TransferBar *m_transferBar = nullptr;
    LazyPage *m_uploadPage = nullptr;
    UploadTab *m_uploadTab = nullptr; // once the Upload Files tab is made
    ItemsTab *m_itemsTab = nullptr;
    // What a running command disables (see applyBusy()).
    QList<QWidget *> m_busyDisabled;
    QList<QAction *> m_busyDisabledActions;
    bool m_started = false;
    bool m_painted = false; // the first frame
};

} // namespace wf
