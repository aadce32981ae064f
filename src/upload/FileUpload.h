#pragma once

#include "command/CommandContext.h"

#include <QStringList>

namespace wf {

// The commands of the Upload Files tab, on the client ftpSend: its own log-on
// into the upload folder (Directory), sending chosen files from the local
// folder (LocalFileDirectory), and log-off; and choosing that local folder.
class FileUpload
{
public:
    // The context's references must outlive the FileUpload.
    explicit FileUpload(const CommandContext &context) : m_context(context) {}

    // Catches the client's failure like the page's Log On; false when it failed.
    bool logOn();
    // Sends the named files of the local folder, in the order given, each
    // under its own name and the way the page is sent (see
    // replaceOnServer()): a file on the server is replaced only by a whole
    // copy. Stops at the first failure (wf::Error). A file that is a
    // symbolic link is refused, naming it, before any file is sent. Then
    // lists the upload folder again. `sha256s`, when given, holds the
    // SHA-256 (hex) each file must have as it is sent, in the order of
    // `names`: a file that changed since it was hashed fails before it
    // replaces anything.
    void sendFiles(const QStringList &names, const QStringList &sha256s = {});
    void logOff();

    // The folder box's chooser: asks for another local folder, opening in the
    // one in force, and writes the chosen one (with the system's separators)
    // into LocalFileDirectory, as a bound editor would: the settings are left
    // in their edit state. Nothing changes when the dialog is cancelled. A
    // path longer than the field can hold throws wf::Error, since cutting it
    // would name another folder.
    void chooseLocalFolder();

private:
    CommandContext m_context;
};

} // namespace wf
