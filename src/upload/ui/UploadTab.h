#pragma once

#include <QWidget>

class QLineEdit;
class QListView;
class QPushButton;

namespace wf {

class FieldBinder;
class LocalFileList;
class Session;

// The Upload Files tab: on the left the upload status list lFTPTrace with its
// Print and Save buttons, which a splitter handle widens; in the middle "Local Files", the folder box
// edtLocalFiles (bound to LocalFileDirectory, with a button that chooses
// another folder) over the file list lvLocalFiles; on the right "Server
// Files", edtFilesDir (bound to Directory) over the listing lbSentFiles; at
// the bottom the buttons Log On, Send Files and Log Off, and "Add as Items". The tab only binds
// and forwards: each button runs its Session command, and any failure that
// leaves a command is shown in the error box.
class UploadTab : public QWidget
{
    Q_OBJECT

public:
    // `logPanel` is lFTPTrace with its two buttons, as the main window builds
    // the status panel of every tab; the tab takes it over. The Session and
    // the binder must outlive the tab.
    UploadTab(Session &session, FieldBinder &binder, QWidget *logPanel, QWidget *parent = nullptr);

    struct Button
    {
        const char *name; // the button's object name
        const char *caption;
        const char *hint;
        void (UploadTab::*click)();
    };
    // The buttons of the bottom bar, from left to right.
    static const QList<Button> &buttons();

    LocalFileList *lvLocalFiles() const { return m_lvLocalFiles; }
    // The folders, lists and buttons; the status list stays usable.
    void setCommandsEnabled(bool enabled);

    void btnSLogonClick();
    void btnSendFilesClick();
    void btnSLogoffClick();
    // "Add as Items": an item for each selected file (see Session::addItems()).
    void btnAddAsItemsClick();

private:
    QWidget *buildLocalFiles(FieldBinder &binder);
    QWidget *buildServerFiles(FieldBinder &binder);
    QLayout *buildButtonBar();
    // Shows the folder that LocalFileDirectory names, when it changed.
    void followLocalFolder();

    Session &m_session;
    LocalFileList *m_lvLocalFiles = nullptr;
    QList<QWidget *> m_commandWidgets;
};

} // namespace wf
