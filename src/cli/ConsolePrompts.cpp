#include "cli/ConsolePrompts.h"

namespace wf {

void ConsolePrompts::print(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
}

Answer ConsolePrompts::message(MessageIcon icon, const QString &text, MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
        print(QStringLiteral("question: ") + text + QStringLiteral(" (answered No: the command line never asks)"));
        return Answer::No;
    case MessageButtons::OkCancel:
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

QString ConsolePrompts::openFileName(const FileDialogOptions &)
{
    return QString();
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

void ConsolePrompts::setBusy(bool) {}

void ConsolePrompts::openUrl(const QString &address)
{
    print(QStringLiteral("note: open ") + address + QStringLiteral(" in your web browser"));
}

} // namespace wf
