#include "net/FtpFailure.h"

#include <curl/curl.h>

#include <algorithm>
#include <iterator>

namespace wf {

namespace {

// A name as the sentence shows it: in quotes when it holds a blank, so
// that it does not run into the words around it.
QString named(const QString &name)
{
    return name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

QString folderName(const QString &folder)
{
    return folder.isEmpty() ? QStringLiteral("the log-on folder") : QStringLiteral("folder ") + named(folder);
}

// The refused command in words: "rename a.html", "delete a.html".
QString commandInWords(const QString &command)
{
    const QString verb = command.section(QLatin1Char(' '), 0, 0);
    QString argument = command.section(QLatin1Char(' '), 1);
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) && argument.endsWith(QLatin1Char('"')))
        argument = argument.mid(1, argument.size() - 2); // an SFTP path, quoted as sent
    if (verb == QLatin1String("RNFR"))
        return QStringLiteral("rename ") + named(argument);
    if (verb == QLatin1String("RNTO"))
        return QStringLiteral("give a file the name ") + named(argument);
    if (verb == QLatin1String("DELE"))
        return QStringLiteral("delete ") + named(argument);
    if (verb == QLatin1String("rename"))
        return QStringLiteral("rename ") + argument;
    if (verb == QLatin1String("rm"))
        return QStringLiteral("delete ") + argument;
    return QStringLiteral("do ") + command;
}

// Whether the server's reply says that the file is not there. A server may
// refuse SIZE with 550 for a file it holds (in ASCII mode, for a file too
// large, or not at all), and libcurl takes any 550 to SIZE for a missing
// file: only the reply's own words tell.
bool saysNoSuchFile(const QString &reply)
{
    static const QLatin1String kMissing[] = {QLatin1String("no such file"), QLatin1String("not found"),
                                             QLatin1String("does not exist"), QLatin1String("doesn't exist"),
                                             QLatin1String("not retrievable")};
    return std::any_of(std::begin(kMissing), std::end(kMissing),
                       [&](QLatin1String words) { return reply.contains(words, Qt::CaseInsensitive); });
}

QString server(const FtpFailure &f)
{
    return QStringLiteral("%1 port %2").arg(f.host).arg(f.port);
}

// "file a.html in folder www", or just the folder when there is no file.
QString place(const FtpFailure &f)
{
    if (f.file.isEmpty())
        return folderName(f.folder);
    return QStringLiteral("file %1 in %2").arg(named(f.file), folderName(f.folder));
}

// " while fetching file a.html in folder www", or nothing without a file.
QString during(const FtpFailure &f)
{
    if (f.file.isEmpty())
        return QString();
    return QStringLiteral(" while %1 %2")
        .arg(f.upload ? QStringLiteral("sending") : QStringLiteral("fetching"), place(f));
}

// The words for the failure, without what the server said.
QString sentence(const FtpFailure &f)
{
    // A server that ends the session says 421 first; libcurl takes that for
    // a time-out or a broken connection.
    if (f.reply.startsWith(QLatin1String("421")))
        return QStringLiteral("The server at %1 ended the session%2").arg(server(f), during(f));
    if (f.libraryText.contains(QLatin1String("Too large response headers")))
        return QStringLiteral("The server at %1 sent a reply longer than any FTP reply").arg(server(f));
    switch (f.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No server is known by the name %1: is the Host right?").arg(f.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Nothing answers at %1: is the server running and the Host right?").arg(server(f));
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The server at %1 stopped answering%2").arg(server(f), during(f));
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("The server refused the user name or password");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("The server could not open %1").arg(folderName(f.folder));
    case CURLE_REMOTE_FILE_NOT_FOUND:
        if (f.file.isEmpty())
            return QStringLiteral("The server has no %1").arg(folderName(f.folder));
        if (f.command.startsWith(QLatin1String("SIZE ")) && !saysNoSuchFile(f.reply))
            return QStringLiteral("The server would not tell the size of %1").arg(place(f));
        return QStringLiteral("The server has no %1").arg(place(f));
    case CURLE_FTP_COULDNT_RETR_FILE:
        return QStringLiteral("The server could not send %1").arg(place(f));
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("The server did not take %1").arg(place(f));
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("The connection to %1 broke off%2").arg(server(f), during(f));
    case CURLE_QUOTE_ERROR:
        if (f.command.isEmpty())
            return QStringLiteral("The server refused a command in %1").arg(folderName(f.folder));
        return QStringLiteral("The server could not %1 in %2").arg(commandInWords(f.command), folderName(f.folder));
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return QStringLiteral("The server at %1 could not connect back for the data in active mode: turn passive "
                              "mode (FTPPassive) on")
            .arg(server(f));
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return QStringLiteral("The server at %1 did not open a data connection in passive mode").arg(server(f));
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("The server at %1 answered in a way that is not FTP").arg(server(f));
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("The encrypted connection to %1 could not be set up").arg(server(f));
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("The FTP action was cancelled");
    default:
        if (!f.file.isEmpty())
            return QStringLiteral("The FTP action on %1 at %2 failed").arg(place(f), server(f));
        return QStringLiteral("The FTP action at %1 failed").arg(server(f));
    }
}

QString ended(QString text)
{
    if (!text.endsWith(QLatin1Char('?')) && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

QString describeFailure(const FtpFailure &failure)
{
    QString text = sentence(failure);
    if (!failure.reply.isEmpty())
        text += QStringLiteral(" (%1)").arg(failure.reply);
    text = ended(text);
    // The library's text adds nothing to a cancellation, and where the
    // server's own reply says why, libcurl's generic words ("Access denied
    // to remote resource") would only contradict or repeat it: the code stays.
    if (failure.libraryText.isEmpty() || failure.code == CURLE_ABORTED_BY_CALLBACK || !failure.reply.isEmpty())
        return text + QStringLiteral(" [FTP error %1]").arg(failure.code);
    return text + QStringLiteral(" [FTP error %1: %2]").arg(failure.code).arg(failure.libraryText);
}

QString withFailureCode(const QString &sentence, int code)
{
    return ended(sentence) + QStringLiteral(" [FTP error %1]").arg(code);
}

} // namespace wf
