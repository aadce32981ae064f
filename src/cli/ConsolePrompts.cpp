/*
 * Prints whatever the application would show in a dialog as lines on m_out, and answers every
 * question itself without reading input. Each message goes through print, which escapes control
 * characters and puts a prefix naming its kind. The file, folder and setup-name dialogs return
 * nothing, and a row choice is refused. Two pieces of state change the answers:
 * m_trustedFingerprint is the only way askTrust accepts a server, and m_plainFtpWarned limits the
 * plain FTP warning to the first call on this object.
 */
#include "cli/ConsolePrompts.h"

#include "base/ControlText.h"
#include "net/PeerIdentity.h"

#include <QStringList>

namespace wf {

void ConsolePrompts::print(const QString &line)
{
    // A message may quote a server's reply, control characters and all: each
    // is shown escaped. A message of several lines (the trust question)
    // keeps them, the later ones indented under the first.
    QStringList lines = line.split(QLatin1Char('\n'));
    for (QString &part : lines)
        part = escapedControls(part);
    // Joining with a line break and two spaces indents the later lines, so "a\nb" goes out as "a\n
    // b\n"; the flush makes the line appear at once, in order with other output.
    const QByteArray bytes = lines.join(QStringLiteral("\n  ")).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
}

Answer ConsolePrompts::message(MessageIcon icon, const QString &text, MessageButtons buttons, Answer)
{
    // Any button set other than Ok is a question and is answered here, whatever the icon; only Ok
    // falls through to the icon's prefix and returns Ok.
    switch (buttons) {
    case MessageButtons::YesNo:
        print(QStringLiteral("question: ") + text + QStringLiteral(" (answered No: the command line never asks)"));
        return Answer::No;
    // OkCancel takes Cancel, not Ok, so a question that offers Ok is still refused.
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        print(QStringLiteral("question: ") + text + QStringLiteral(" (answered Cancel: the command line never asks)"));
        return Answer::Cancel;
    case MessageButtons::Ok:
        break;
    }
    switch (icon) {
    case MessageIcon::Error:
        print(QStringLiteral("error: ") + text);
        break;
    case MessageIcon::Warning:
        print(QStringLiteral("warning: ") + text);
        break;
    case MessageIcon::Information:
    case MessageIcon::Question:
        print(QStringLiteral("note: ") + text);
        break;
    }
    return Answer::Ok;
}

// An empty name: no file is chosen.
QString ConsolePrompts::openFileName(const FileDialogOptions &)
{
    return QString();
}

QStringList ConsolePrompts::openFileNames(const FileDialogOptions &)
{
    return {};
}

QString ConsolePrompts::saveFileName(const FileDialogOptions &)
{
    return QString();
}

QString ConsolePrompts::folderName(const FileDialogOptions &)
{
    return QString();
}

QString ConsolePrompts::askNewSetupName(const std::function<bool(const QString &)> &)
{
    return QString();
}

// -1 stands for the Cancel that the printed line reports.
int ConsolePrompts::chooseRow(const RowChoice &choice)
{
    print(QStringLiteral("question: ") + choice.text +
          QStringLiteral(" (answered Cancel: the command line never asks)"));
    return -1;
}

// false matches the Cancel printed; the rows in choice are left as they were.
bool ConsolePrompts::confirmRows(RowChoice &choice)
{
    print(QStringLiteral("question: ") + choice.text +
          QStringLiteral(" (answered Cancel: the command line never asks)"));
    return false;
}

bool ConsolePrompts::printLog(const QStringList &, const QDateTime &)
{
    return false;
}

void ConsolePrompts::setBusy(bool)
{}

bool ConsolePrompts::openUrl(const QString &address)
{
    // The console hands the address to the person, who opens it.
    print(QStringLiteral("note: open ") + address + QStringLiteral(" in your web browser"));
    return true;
}

PlainFtpAnswer ConsolePrompts::confirmPlainFtp(const QString &question)
{
    // section(..., 0, 0) keeps the text before the first ". Log on anyway?", or the whole question
    // when that text is absent. For example, "Plain FTP sends the password unencrypted. Log on
    // anyway?" prints "warning: Plain FTP sends the password unencrypted.".
    if (!m_plainFtpWarned) {
        m_plainFtpWarned = true;
        // The question's first sentence, without its "Log on anyway?".
        print(QStringLiteral("warning: ") + question.section(QStringLiteral(". Log on anyway?"), 0, 0) +
              QLatin1Char('.'));
    }
    return PlainFtpAnswer::LogOn;
}

TrustAnswer ConsolePrompts::askTrust(const PeerIdentity &peer)
{
    // This is the only path that returns ThisTime; every other server is refused.
    if (peer.hasFingerprint(m_trustedFingerprint)) {
        print(QStringLiteral("note: ") + peer.description() +
              QStringLiteral("\nTrusted for this run: its fingerprint was given with --trust."));
        return TrustAnswer::ThisTime;
    }
    // The fingerprint is filled into %1, so the warning gives the exact value to pass to --trust.
    print(QStringLiteral("warning: ") + peer.description() +
          QStringLiteral("\nNot trusted: the command line never trusts a server on its own. If the fingerprint is "
                         "your server's, run the command again with --trust %1")
              .arg(peer.fingerprint));
    return TrustAnswer::Cancel;
}

} // namespace wf
