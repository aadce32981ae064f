#pragma once

#include "base/UserPrompts.h"

#include <cstdio>

namespace wf {

// UserPrompts for wrenfold-cli. What the window shows in a box goes to
// standard error, prefixed by its kind ("error: ", "warning: "). The CLI
// never waits for an answer: where the window would ask, it takes the safe
// answer (No, Cancel) and says so. There are no file dialogs on the console.
// It never trusts a server on its own: an unknown certificate or host key is
// printed and refused, unless its fingerprint was given with --trust, which
// accepts it for this run.
class ConsolePrompts : public UserPrompts
{
public:
    explicit ConsolePrompts(std::FILE *out = stderr) : m_out(out) {}

    // The fingerprint that --trust accepts for this run; empty: none.
    void setTrustedFingerprint(const QString &fingerprint) { m_trustedFingerprint = fingerprint; }

    using UserPrompts::message;
    // The default button makes no difference here: every question gets the
    // safe answer.
    Answer message(MessageIcon icon, const QString &text, MessageButtons buttons, Answer defaultAnswer) override;
    QString openFileName(const FileDialogOptions &options) override;
    QStringList openFileNames(const FileDialogOptions &options) override;
    QString saveFileName(const FileDialogOptions &options) override;
    QString folderName(const FileDialogOptions &options) override;
    QString askNewSetupName(const std::function<bool(const QString &)> &accept) override;
    int chooseRow(const RowChoice &choice) override;
    bool confirmRows(RowChoice &choice) override;
    // The command line prints no status log: false, and nothing shown.
    bool printLog(const QStringList &lines, const QDateTime &now) override;
    void setBusy(bool busy) override;
    bool openUrl(const QString &address) override;
    TrustAnswer askTrust(const PeerIdentity &peer) override;
    // The command line asks nothing: it logs on, with a one-line warning the
    // first time in a run.
    PlainFtpAnswer confirmPlainFtp(const QString &question) override;

private:
    void print(const QString &line);

    std::FILE *m_out;
    QString m_trustedFingerprint;
    bool m_plainFtpWarned = false;
};

} // namespace wf
