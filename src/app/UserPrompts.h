#pragma once

#include <QString>

#include <functional>

namespace wf {

enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

struct FileDialogOptions
{
    QString filter;       // Qt's form: "Settings Files (*.wfs)"
    QString folder;       // the folder the dialog opens in
    QString proposedName; // save dialogs: the file name proposed
};

// The one door to the person using Wrenfold. Commands never show a dialog
// themselves: they ask through this interface, which the window implements
// with Qt dialogs, the CLI on the console, and the tests with a scripted fake.
// Called on the thread that runs the commands.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;

    // A modal message box with an icon and fixed buttons. Returns the button
    // chosen; closing the box otherwise answers Cancel (OkCancel) or No (YesNo).
    virtual Answer message(MessageIcon icon, const QString &text, MessageButtons buttons) = 0;

    // The standard open and save dialogs; an empty name when cancelled.
    virtual QString openFileName(const FileDialogOptions &options) = 0;
    virtual QString saveFileName(const FileDialogOptions &options) = 0;
    // The standard folder dialog, opened in `options.folder` (the filter and
    // the proposed name are not used); the chosen folder's full path, or an
    // empty one when cancelled.
    virtual QString folderName(const FileDialogOptions &options) = 0;

    // The new-setup dialog: asks for the name of a new Setup. Each press of its
    // OK button hands the typed name to `accept`, which checks it (and may ask
    // questions of its own); the dialog closes with that name once `accept`
    // returns true. Returns an empty name when the dialog was cancelled.
    virtual QString askNewSetupName(const std::function<bool(const QString &)> &accept) = 0;

    // The busy cursor, shown while `busy` is true.
    virtual void setBusy(bool busy) = 0;

    // Hands an address to the system's default handler (the web browser).
    virtual void openUrl(const QString &address) = 0;
};

// Shows a warning box with OK: how file writers report their own failures.
inline void warn(UserPrompts &prompts, const QString &text)
{
    prompts.message(MessageIcon::Warning, text, MessageButtons::Ok);
}

} // namespace wf
