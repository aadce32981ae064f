#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wf {

struct PeerIdentity;

enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
// The buttons of the trust question: "Trust always", "Trust this time", "Cancel".
enum class TrustAnswer { Always, ThisTime, Cancel };
// The answers to the question before a password goes out over plain FTP:
// log on, log on and never ask again for this Setup, or not.
enum class PlainFtpAnswer { LogOn, LogOnAlways, Cancel };

// The answer of the first button of `buttons`: Ok or Yes.
inline Answer firstAnswer(MessageButtons buttons)
{
    return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

struct FileDialogOptions
{
    QString filter;       // Qt's form: "Settings Files (*.wfs)"
    QString folder;       // the folder the dialog opens in
    QString proposedName; // save dialogs: the file name proposed
};

// A list of rows to choose one from, in columns under their headings.
struct RowChoice
{
    QString title;       // the window's title
    QString text;        // what the choice is about, shown above the list
    QStringList columns; // the headings
    QList<QStringList> rows;
    // confirmRows(): the columns whose cells the user may change; none when empty.
    QList<int> editableColumns;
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
    // chosen; closing the box otherwise answers Cancel (OkCancel, YesNoCancel)
    // or No (YesNo). `defaultAnswer` names the default button, the one Enter
    // presses: Ok or Yes where nothing is at stake (the overload without it).
    // A question whose Yes replaces or sends something that cannot be taken
    // back gives No, so that a hurried Enter keeps things as they are (Esc
    // answers No there as well).
    virtual Answer message(MessageIcon icon, const QString &text, MessageButtons buttons, Answer defaultAnswer) = 0;
    Answer message(MessageIcon icon, const QString &text, MessageButtons buttons)
    {
        return message(icon, text, buttons, firstAnswer(buttons));
    }

    // The standard open and save dialogs; an empty name when cancelled.
    virtual QString openFileName(const FileDialogOptions &options) = 0;
    // The open dialog with a choice of several existing files: their full
    // paths, in the order chosen; none when cancelled.
    virtual QStringList openFileNames(const FileDialogOptions &options) = 0;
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

    // Shows the rows of `choice` and returns the index of the one chosen,
    // or -1 when the choice was cancelled.
    virtual int chooseRow(const RowChoice &choice) = 0;

    // Shows the rows of `choice` to be confirmed all together, with OK and
    // Cancel. The cells of `choice.editableColumns` can be changed: on OK the
    // rows come back in `choice.rows` as the user left them, and true is
    // returned; on Cancel (or closing) false, the rows as they were.
    virtual bool confirmRows(RowChoice &choice) = 0;

    // Print: the print dialog, then the status log `lines` printed as
    // printStatusLog() prints them, with the header line of `now`. Returns
    // false when nothing was printed: the dialog was cancelled, or printing
    // is not offered here. Throws wf::Error when the printer cannot be used.
    virtual bool printLog(const QStringList &lines, const QDateTime &now) = 0;

    // The busy cursor, shown while `busy` is true.
    virtual void setBusy(bool busy) = 0;

    // Hands an address, or the path of a local file, to the system's default
    // handler (the web browser). Returns false when no handler took it.
    virtual bool openUrl(const QString &address) = 0;

    // Asks whether to log on to a server that no one vouches for: a TLS
    // certificate that the system's store does not verify, or an SSH host key
    // seen for the first time. Shows peer.description() (what is asked and
    // why, the SHA-256 fingerprint, subject, issuer and validity or the key
    // type) with the buttons "Trust always", "Trust this time" and "Cancel";
    // closing the dialog otherwise answers Cancel. Asked during a log-on,
    // while the busy cursor shows.
    virtual TrustAnswer askTrust(const PeerIdentity &peer) = 0;

    // Asks `question` (whether to log on although the password travels
    // unencrypted) with Yes and No, No the default, and the choice "Don't
    // ask again for this Setup", which counts only with Yes. Asked before the
    // log-on, so nothing has reached the server yet. Here: message() without
    // the choice.
    virtual PlainFtpAnswer confirmPlainFtp(const QString &question)
    {
        return message(MessageIcon::Warning, question, MessageButtons::YesNo, Answer::No) == Answer::Yes
                   ? PlainFtpAnswer::LogOn
                   : PlainFtpAnswer::Cancel;
    }
};

// Shows a warning box with OK: how file writers report their own failures.
inline void warn(UserPrompts &prompts, const QString &text)
{
    prompts.message(MessageIcon::Warning, text, MessageButtons::Ok);
}

} // namespace wf
