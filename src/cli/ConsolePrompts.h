#pragma once

#include "app/UserPrompts.h"

#include <cstdio>

namespace wf {

// UserPrompts for wrenfold-cli. What the window shows in a box goes to
// standard error, prefixed by its kind ("error: ", "warning: "). The CLI
// never waits for an answer: where the window would ask, it takes the safe
// answer (No, Cancel) and says so. There are no file dialogs on the console.
class ConsolePrompts : public UserPrompts
{
public:
    explicit ConsolePrompts(std::FILE *out = stderr) : m_out(out) {}

    Answer message(MessageIcon icon, const QString &text, MessageButtons buttons) override;
    QString openFileName(const FileDialogOptions &options) override;
    QString saveFileName(const FileDialogOptions &options) override;
    QString folderName(const FileDialogOptions &options) override;
    QString askNewSetupName(const std::function<bool(const QString &)> &accept) override;
    void setBusy(bool busy) override;
    void openUrl(const QString &address) override;

private:
    void print(const QString &line);

    std::FILE *m_out;
};

} // namespace wf
