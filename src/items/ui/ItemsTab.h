#pragma once

#include "items/ItemCommands.h"

#include <QWidget>

class QRadioButton;

namespace wf {

class FieldBinder;
class ItemGrid;
class ItemTableModel;
class LazyPage;
class Session;

// The Items tab (tsItems): the tool bar plToolBar (New, Edit, Delete, "Add
// from Files...", the radio buttons "Ascending" / "Descending", the check boxes "Use Title as
// link" and "Bullet Items" bound to the SettingsRecord) over the item grid
// grdFiles. It binds and forwards to the Session's item commands and sort
// direction; any failure is shown in the error box. New, Edit and Delete
// answer Alt+N, Alt+E and Alt+D, and in the grid Insert, Enter and Delete;
// "Add from Files..." Alt+R. Files dropped on the grid are added as items.
// "Check Files on Server" (Alt+K) marks each row by what the upload folder
// holds of its file.
class ItemsTab : public QWidget
{
    Q_OBJECT

public:
    // `settingsBinder` binds to tSettings; it and the Session must outlive
    // the tab. New and Edit open the item wizard modally (ShowItemWizard).
    ItemsTab(Session &session, FieldBinder &settingsBinder, QWidget *parent = nullptr);
    ~ItemsTab() override;

    // Replaces what New and Edit open, so that tests can drive the wizard.
    void setShowItemWizard(ItemCommands::ShowItemWizard showItemWizard);

    // The grid and its model, made first when they are not yet.
    ItemGrid *grdFiles() const;
    ItemTableModel *model() const;

    void newClicked();
    void editClicked();
    void deleteClicked();
    void addFromFilesClicked();
    // "Check Files on Server": the grid marks each item's file by the result.
    void btnCheckFilesClick();
    // Adds the files of `paths` as items (a drop on the grid).
    void addFiles(const QStringList &paths);
    void ascendingClicked();
    void descendingClicked();
    void gridDoubleClicked();

private:
    QWidget *buildGrid(QWidget *page);
    QWidget *buildToolBar(FieldBinder &settingsBinder);
    void showSortDirection(bool descending);
    // Hands the Session's last Check Files on Server to the grid's marks.
    void showFileMarks();
    bool run(const std::function<void()> &command);

    Session &m_session;
    ItemCommands::ShowItemWizard m_showItemWizard;
    LazyPage *m_gridPage;
    ItemTableModel *m_model = nullptr;
    ItemGrid *m_itemGrid = nullptr;
    QRadioButton *m_ascendingButton = nullptr;
    QRadioButton *m_descendingButton = nullptr;
};

} // namespace wf
