#pragma once

#include "base/UserPrompts.h"

#include <QPointer>

#include <memory>

class QMessageBox;
class QWidget;

namespace wf {

class TfmNewSetup;

// UserPrompts with Qt's own dialogs, for the window. Message boxes are titled
// "Wrenfold"; the file dialogs are the platform's standard ones.
class QtPrompts : public UserPrompts
{
public:
    // `parent` is the window the dialogs are centred on; `newSetup` the
    // new-setup dialog. The parent may be set later; without a dialog, the
    // first New makes one on the parent window (not at start, which it
    // would slow down), and keeps it.
    explicit QtPrompts(QWidget *parent = nullptr, TfmNewSetup *newSetup = nullptr);
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    using UserPrompts::message;
    Answer message(MessageIcon icon, const QString &text, MessageButtons buttons, Answer defaultAnswer) override;
    // The box message() shows, made but not yet shown: on the parent window,
    // titled "Wrenfold", with the default button (Enter) and the one Esc
    // presses set as message() promises.
    std::unique_ptr<QMessageBox> messageBox(MessageIcon icon, const QString &text, MessageButtons buttons,
                                            Answer defaultAnswer) const;
    QString openFileName(const FileDialogOptions &options) override;
    QStringList openFileNames(const FileDialogOptions &options) override;
    QString saveFileName(const FileDialogOptions &options) override;
    QString folderName(const FileDialogOptions &options) override;
    QString askNewSetupName(const std::function<bool(const QString &)> &accept) override;
    int chooseRow(const RowChoice &choice) override;
    bool confirmRows(RowChoice &choice) override;
    TrustAnswer askTrust(const PeerIdentity &peer) override;
    PlainFtpAnswer confirmPlainFtp(const QString &question) override;
    // Printed in the window's font, which the status lists show.
    bool printLog(const QStringList &lines, const QDateTime &now) override;
    void setBusy(bool busy) override;
    bool openUrl(const QString &address) override;

private:
    QPointer<QWidget> m_parent;
    QPointer<TfmNewSetup> m_newSetup;
};

} // namespace wf
