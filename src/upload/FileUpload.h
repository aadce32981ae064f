#pragma once

#include <QStringList>

namespace wf {

class Session;

// The commands of the Upload Files tab, on the client ftpSend: its own log-on
// into the upload folder (Directory), sending chosen files from the local
// folder (LocalFileDirectory), and log-off.
class FileUpload
{
public:
    explicit FileUpload(Session &session) : m_session(session) {}

    // Catches the client's failure like the page's Log On; false when it failed.
    bool logOn();
    // Sends the named files of the local folder, in the order given, each
    // under its own name; stops at the first failure (wf::Error). Then lists
    // the upload folder again.
    void sendFiles(const QStringList &names);
    void logOff();

private:
    Session &m_session;
};

} // namespace wf
