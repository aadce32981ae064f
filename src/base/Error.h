#pragma once

#include <QString>

#include <stdexcept>

namespace wf {

// The one exception a Wrenfold command throws when it fails. Its message is the
// text the user reads: the front end shows it in the error box (window) or on
// standard error (CLI), and never adds anything to it but a closing full stop.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The message of any exception a command lets through, as the user reads
// it: a wf::Error's own message, and for anything else a sentence, never a
// library's name for its exception ("std::bad_alloc").
QString messageOf(const std::exception &e);

} // namespace wf
