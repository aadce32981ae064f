#include "base/CommandErrors.h"

#include "base/Error.h"

namespace wf {

QString errorBoxText(const QString &message)
{
    // A failure's code in square brackets closes a message that has its
    // full stop already, before the brackets.
    if (!message.isEmpty() && message.back() > QLatin1Char('.') && message.back() != QLatin1Char(']'))
        return message + QLatin1Char('.');
    return message;
}

bool runCommand(UserPrompts &prompts, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        prompts.message(MessageIcon::Error, errorBoxText(messageOf(e)), MessageButtons::Ok);
    }
    return false;
}

} // namespace wf
