#pragma once

#include <QString>

namespace wf {

// What went wrong in one FTP action, in the terms a user knows: where
// (server, folder, file), what the server said, and what libcurl said.
struct FtpFailure
{
    int code = 0;        // libcurl's error code
    QString libraryText; // libcurl's description of it, with its detail
    QString reply;       // the server's last refusal ("550 No such file."); may be empty
    QString command;     // the command that refusal answered; may be empty
    QString host;        // as the user typed it, without the scheme
    int port = 0;
    QString folder;      // the folder worked in; empty: the log-on folder
    QString file;        // the remote file of the action; empty when none
    bool upload = false; // the action sends `file`
};

// The one sentence a user reads about `failure`, words first, then the code
// and libcurl's text: "The connection to host port 21 broke off. [FTP error
// 56: Failure when receiving data from the peer]". Where the server's reply
// says why, the reply stands in for libcurl's text and only the code follows:
// "The server has no file Files.html in folder www (550 No such file.).
// [FTP error 78]". The same text goes to the status list, the message box and
// the command line.
QString describeFailure(const FtpFailure &failure);

// A failure that is already a sentence (a local file that cannot be read or
// written, a peer that cannot be trusted), followed by its code:
// "Cannot read "a.txt": No such file. [FTP error 26]".
QString withFailureCode(const QString &sentence, int code);

} // namespace wf
