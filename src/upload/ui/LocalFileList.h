#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace wf {

// The local file list (lvLocalFiles) of the Upload Files tab: the files of one
// folder, without its sub-folders, in a details view with the usual columns
// (name with extension, size, type, date modified), sorted by name until the
// user clicks another column's header. Size and date are as wide as their
// texts, the name fills the rest of the list's width, and the type stands
// last. Several files are selected with Ctrl-click and Shift-click.
//
// The list follows its folder: a file that another program adds or removes
// appears or disappears. The folder is read on a background thread and only
// the visible rows are drawn, so a folder of many thousand files shows at
// once and fills in while it is read.
class LocalFileList : public QTreeView
{
    Q_OBJECT

public:
    explicit LocalFileList(QWidget *parent = nullptr);

    // Shows the files of `folder`; an empty list when it names no folder.
    void setFolder(const QString &folder);
    const QString &folder() const { return m_folder; }

    // The names of the selected files, in the order in which the list shows them.
    QStringList selectedNames() const;

    QFileSystemModel *fileModel() const { return m_model; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void hideTopLevel(bool hide);
    // Gives the name column the width that size and date leave.
    void fitNameColumn();

    QFileSystemModel *m_model;
    QString m_folder;
};

} // namespace wf
