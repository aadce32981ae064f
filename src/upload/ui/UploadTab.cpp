/*
 * Builds the Upload Files tab from three areas: the log panel passed in, a "Local Files" group and
 * a "Server Files" group, with a button bar under them. Each button and the folder chooser
 * forwards to a Session command through runCommand, which shows any failure through the session's
 * prompts. The two groups and the buttons are collected in m_commandWidgets, so setCommandsEnabled
 * switches them together while the log panel stays usable. The local file list follows the
 * LocalFileDirectory setting: followLocalFolder runs at construction, whenever that field or a
 * negative index changes, and after a reset.
 */
#include "upload/ui/UploadTab.h"

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "model/DataTable.h"
#include "ui/FieldBinder.h"
#include "ui/LogSplitter.h"
#include "ui/VisibleTextDelegate.h"
#include "upload/ui/LocalFileList.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

namespace wf {

const QList<UploadTab::Button> &UploadTab::buttons()
{
    // The list is built once and fixes the buttons' left-to-right order. Each click is a member
    // pointer that buildButtonBar connects directly.
    static const QList<Button> list = {
        {"btnSLogon", "Log On", "Log on to Server", &UploadTab::uploadLogOnClicked},
        {"btnSendFiles", "Send Files", "Send the selected files to the server", &UploadTab::sendFilesClicked},
        {"btnSLogoff", "Log Off", "Log Off Server", &UploadTab::uploadLogOffClicked},
        {"btnAddAsItems", "Add as Items", "Add an item to the Items tab for each selected file",
         &UploadTab::addAsItemsClicked},
    };
    return list;
}

UploadTab::UploadTab(Session &session, FieldBinder &binder, QWidget *logPanel, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    auto *files = new QWidget;
    auto *areas = new QHBoxLayout(files);
    areas->setContentsMargins(0, 0, 0, 0);
    // The two groups must be the first two entries, because at(0) and at(1) below rely on that
    // order and buildButtonBar appends the buttons after them.
    m_commandWidgets = {buildLocalFiles(binder), buildServerFiles(binder)};
    // The local files group takes stretch 1, while the server files group keeps its fixed width.
    areas->addWidget(m_commandWidgets.at(0), 1);
    areas->addWidget(m_commandWidgets.at(1));
    auto *splitter = new LogSplitter(logPanel, files, this);
    splitter->setObjectName(QStringLiteral("splUpload"));
    splitter->setLogPanelWidth(m_session.logPanelWidths().upload);
    // The stored widths are read, changed and written back whole, so only the upload entry changes
    // and the other tabs' widths stay as they were.
    splitter->onMovedByUser(this, [this](int width) {
        LogPanelWidths widths = m_session.logPanelWidths();
        widths.upload = width;
        m_session.setLogPanelWidths(widths);
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buildButtonBar());

    DataTable &settings = m_session.tSettings();
    const int field = settings.field(setting::LocalFileDirectory);
    connect(&settings, &DataTable::valueChanged, this, [this, field](int changed) {
        // A negative index also triggers followLocalFolder, so changes reported without a single
        // field still refresh the list.
        if (changed < 0 || changed == field)
            followLocalFolder();
    });
    connect(&settings, &DataTable::resetDone, this, &UploadTab::followLocalFolder);
    // The first call shows the setting's folder as soon as the tab is built.
    followLocalFolder();
}

QWidget *UploadTab::buildLocalFiles(FieldBinder &binder)
{
    auto *panel = new QGroupBox(QStringLiteral("Local Files"));
    auto *folder = new QLineEdit(panel);
    folder->setObjectName(QStringLiteral("edtLocalFiles"));
    // The binder links the edit box to the setting. The file list is driven by the setting's
    // signals, not by the edit box.
    binder.bind(folder, setting::LocalFileDirectory);
    QAction *choose = folder->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    choose->setObjectName(QStringLiteral("actChooseLocalFolder"));
    choose->setToolTip(QStringLiteral("Choose another folder"));
    connect(choose, &QAction::triggered, this,
            [this] { runCommand(m_session.prompts(), [this] { m_session.chooseLocalFolder(); }); });

    m_lvLocalFiles = new LocalFileList(panel);
    m_lvLocalFiles->setObjectName(QStringLiteral("lvLocalFiles"));
    auto *note = new QLabel(QStringLiteral("Select files to send. ( Ctrl-Click to Select )"), panel);

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(folder);
    layout->addWidget(m_lvLocalFiles, 1);
    layout->addWidget(note);
    return panel;
}

QWidget *UploadTab::buildServerFiles(FieldBinder &binder)
{
    auto *panel = new QGroupBox(QStringLiteral("Server Files"));
    auto *directory = new QLineEdit(panel);
    directory->setObjectName(QStringLiteral("edtFilesDir"));
    binder.bind(directory, setting::Directory);
    auto *listing = new QListView(panel);
    listing->setObjectName(QStringLiteral("lbSentFiles"));
    listing->setItemDelegate(new VisibleTextDelegate(listing));
    // The view shows the session's lbSentFiles model, which the session owns, and the list cannot
    // be edited.
    listing->setModel(&m_session.lbSentFiles());
    listing->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(directory);
    layout->addWidget(listing, 1);
    // A wider window gives its room to the local files.
    panel->setFixedWidth(170);
    return panel;
}

void UploadTab::setCommandsEnabled(bool enabled)
{
    // std::as_const keeps the loop from detaching the shared QList.
    for (QWidget *widget : std::as_const(m_commandWidgets))
        widget->setEnabled(enabled);
}

QLayout *UploadTab::buildButtonBar()
{
    auto *bar = new QHBoxLayout;
    for (const Button &b : buttons()) {
        auto *button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.hint));
        connect(button, &QPushButton::clicked, this, b.click);
        bar->addWidget(button);
        m_commandWidgets.append(button);
    }
    bar->addStretch(1);
    return bar;
}

void UploadTab::followLocalFolder()
{
    const QString folder = m_session.tSettings().text(setting::LocalFileDirectory);
    // Comparing first avoids calling setFolder, which clears the selection, when other settings
    // changed or the folder is unchanged.
    if (folder != m_lvLocalFiles->folder())
        m_lvLocalFiles->setFolder(folder);
}

void UploadTab::uploadLogOnClicked()
{
    runCommand(m_session.prompts(), [this] { m_session.uploadLogOn(); });
}

void UploadTab::sendFilesClicked()
{
    // The selected names are read when the command runs, in the order the list shows them.
    runCommand(m_session.prompts(), [this] { m_session.sendFiles(m_lvLocalFiles->selectedNames()); });
}

void UploadTab::addAsItemsClicked()
{
    runCommand(m_session.prompts(), [this] {
        // selectedNames returns bare names, so each is joined to the shown folder. When no folder
        // is shown, the list is empty and addItems gets no paths.
        const QDir folder(m_lvLocalFiles->folder());
        QStringList paths;
        for (const QString &name : m_lvLocalFiles->selectedNames())
            paths << folder.filePath(name);
        m_session.addItems(paths);
    });
}

void UploadTab::uploadLogOffClicked()
{
    // Log Off goes through runCommand like the other buttons, so its failures show the same way.
    runCommand(m_session.prompts(), [this] { m_session.uploadLogOff(); });
}

} // namespace wf
