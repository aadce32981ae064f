#pragma once

#include <QString>

class QStringListModel;

namespace wf {

class FtpClient;
class Session;
class SessionLog;

// Logs `ftp` on with the FTP settings of the Setup in force, makes
// `directory` (or "/" when it is empty) the working directory and lists it
// into `listing`. A failure of the FTP client is caught: it is reported as
// the status line "EXCEPTION: " + message in lTrace and in a message box, and
// false is returned. The busy cursor shows meanwhile.
bool logOnAndList(Session &session, FtpClient &ftp, const QString &directory, QStringListModel &listing);

// Empties `listing` and lists the working directory of `ftp` into it.
void relist(FtpClient &ftp, QStringListModel &listing);

// The page transfer commands of the Actions tab, on the client ftpGet:
// moving the page (and, with FileOnServer, the items file) between the
// server and the ProgramFolder. Failures throw wf::Error, except Log On's.
class PageTransfer
{
public:
    explicit PageTransfer(Session &session) : m_session(session) {}

    bool logOn();
    void getFile();
    void sendFile();
    void logOff();
    void testPage();

private:
    void fetchItemsFile();

    Session &m_session;
};

} // namespace wf
