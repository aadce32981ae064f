/*
 * Puts every UserPrompts question to the user in a modal Qt dialog centred on the parent window.
 * Each method builds its dialog on the stack or in a unique_ptr, runs it with exec() and turns the
 * outcome into the interface's answer type. Cancelling shows up as an empty name, an empty list,
 * -1, false or Cancel. The parent and the new-setup dialog are held through QPointer, so a widget
 * deleted elsewhere reads as null here instead of dangling.
 */
#include "app/ui/QtPrompts.h"

#include "app/ui/TfmNewSetup.h"
#include "log/ui/StatusPrinter.h"
#include "net/PeerIdentity.h"
#include "ui/ChoiceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

namespace wf {

QtPrompts::QtPrompts(QWidget *parent, TfmNewSetup *newSetup) : m_parent(parent), m_newSetup(newSetup)
{}

namespace {

// Maps an answer to the standard button that gives it; a value outside the enumeration maps to
// NoButton.
QMessageBox::StandardButton buttonOf(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

} // namespace

std::unique_ptr<QMessageBox> QtPrompts::messageBox(MessageIcon icon, const QString &text, MessageButtons buttons,
                                                   Answer defaultAnswer) const
{
    // The box is parented to the window so it is centred on it, but the unique_ptr owns it and
    // deletes it when the caller is done.
    auto box = std::make_unique<QMessageBox>(m_parent);
    box->setWindowTitle(QStringLiteral("Wrenfold"));
    box->setText(text);
    switch (icon) {
    case MessageIcon::Information:
        box->setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box->setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box->setIcon(QMessageBox::Question);
        break;
    }
    // An OK-only box sets no escape button; each box with two or more buttons makes Esc press
    // Cancel or No.
    switch (buttons) {
    case MessageButtons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // A default the box does not show (No of an OK box) leaves the first.
    const QMessageBox::StandardButton chosen = buttonOf(defaultAnswer);
    // button() is null for a button the box lacks, so a default of No on an OkCancel box, for
    // example, falls back to the button for firstAnswer(buttons).
    box->setDefaultButton(box->button(chosen) ? chosen : buttonOf(firstAnswer(buttons)));
    return box;
}

Answer QtPrompts::message(MessageIcon icon, const QString &text, MessageButtons buttons, Answer defaultAnswer)
{
    const std::unique_ptr<QMessageBox> box = messageBox(icon, text, buttons, defaultAnswer);
    switch (box->exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Cancel, or any other result such as closing the window, reads as No for a YesNo box and
        // as Cancel for every other kind.
        return buttons == MessageButtons::YesNo ? Answer::No : Answer::Cancel;
    }
}

QString QtPrompts::openFileName(const FileDialogOptions &options)
{
    // The open dialog also accepts the name of a file that does not exist.
    QFileDialog dialog(m_parent, QString(), options.folder, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An accepted dialog with no selection is treated as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QStringList QtPrompts::openFileNames(const FileDialogOptions &options)
{
    QFileDialog dialog(m_parent, QString(), options.folder, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Every file chosen is returned; cancelling gives an empty list.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtPrompts::saveFileName(const FileDialogOptions &options)
{
    QFileDialog dialog(m_parent, QString(), options.folder, options.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog itself asks nothing when the chosen file already exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The proposed name starts in the name field, with the dialog in options.folder.
    dialog.selectFile(options.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString QtPrompts::folderName(const FileDialogOptions &options)
{
    QFileDialog dialog(m_parent, QString(), options.folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString QtPrompts::askNewSetupName(const std::function<bool(const QString &)> &accept)
{
    // The dialog is made on first use when none was given. If it was deleted, the QPointer is null
    // and a new one is made. Without a parent window nothing is made, and the empty name reads as
    // a cancel.
    if (!m_newSetup && m_parent)
        m_newSetup = new TfmNewSetup(m_parent);
    return m_newSetup ? m_newSetup->ask(accept) : QString();
}

int QtPrompts::chooseRow(const RowChoice &choice)
{
    ChoiceDialog dialog(choice, m_parent);
    // -1 stands for a cancelled choice.
    return dialog.exec() == QDialog::Accepted ? dialog.chosenRow() : -1;
}

bool QtPrompts::confirmRows(RowChoice &choice)
{
    ChoiceDialog dialog(choice, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The edited rows are copied back only on OK, so a cancel leaves `choice` as it came.
    choice.rows = dialog.rows();
    return true;
}

TrustAnswer QtPrompts::askTrust(const PeerIdentity &peer)
{
    // Asked during a log-on, while the busy cursor shows: the question gets
    // the normal cursor back for as long as it is open.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Wrenfold"));
    box.setIcon(QMessageBox::Warning);
    box.setText(peer.description());
    QPushButton *always = box.addButton(QStringLiteral("Trust always"), QMessageBox::AcceptRole);
    QPushButton *once = box.addButton(QStringLiteral("Trust this time"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Esc both cancel, so trusting always takes a deliberate click.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    if (box.clickedButton() == always)
        return TrustAnswer::Always;
    if (box.clickedButton() == once)
        return TrustAnswer::ThisTime;
    // Any other outcome, Esc included, is Cancel.
    return TrustAnswer::Cancel;
}

PlainFtpAnswer QtPrompts::confirmPlainFtp(const QString &question)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(QStringLiteral("Wrenfold"));
    box.setIcon(QMessageBox::Warning);
    box.setText(question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The password cannot be taken back once sent: Enter and Esc answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // The box owns the check box and deletes it with itself.
    auto *dontAsk = new QCheckBox(QStringLiteral("Don't ask again for this Setup"), &box);
    dontAsk->setObjectName(QStringLiteral("plainFtpDontAsk"));
    box.setCheckBox(dontAsk);
    if (box.exec() != QMessageBox::Yes)
        return PlainFtpAnswer::Cancel;
    // The check box counts only when Yes was chosen.
    return dontAsk->isChecked() ? PlainFtpAnswer::LogOnAlways : PlainFtpAnswer::LogOn;
}

bool QtPrompts::printLog(const QStringList &lines, const QDateTime &now)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Without a parent window, the application's font is used.
    printStatusLog(printer, lines, now, m_parent ? m_parent->font() : QApplication::font());
    return true;
}

void QtPrompts::setBusy(bool busy)
{
    // Each setBusy(true) pushes a cursor, so it needs its own setBusy(false); nested calls keep
    // the busy cursor until the last one is undone.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool QtPrompts::openUrl(const QString &address)
{
    // An address without a scheme is read the way a browser's address bar
    // reads it ("www.example.com/Files.html" becomes an http address, an
    // absolute path a file address).
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

} // namespace wf
