#pragma once

#include "page/PageLines.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>

#include <functional>

namespace wf {

// Where a command's printed text goes. Text that a command holds is written
// once it has ended, after every status line: the names that "list" prints
// follow the log-off's lines. Text that it writes goes out at once, after the
// status lines printed so far: for a command that prints much and adds no
// status line meanwhile ("generate"), so that its text is never held whole.
// A held writer is the way to print much after the status lines: it makes
// its text only once the command has ended, and writes it piece by piece.
// Everything goes to standard output.
class CommandOutput
{
public:
    using Writer = std::function<void(const TextSink &)>;

    // `flushLogs` prints the status lines not printed yet.
    explicit CommandOutput(std::function<void()> flushLogs) : m_flushLogs(std::move(flushLogs)) {}
    CommandOutput(const CommandOutput &) = delete;
    CommandOutput &operator=(const CommandOutput &) = delete;

    void hold(const QString &text) { m_held += text; }
    // Runs `writer` once the command has ended, after the text held.
    void holdWriter(Writer writer) { m_writers.append(std::move(writer)); }

    void write(QStringView text) { write(text, false); }
    void writeLine(QStringView text) { write(text, true); }

    // Writes what is held, after the status lines. Throws what a held
    // writer throws (too little memory to make its text), once the text
    // made before has gone out.
    void finish();

private:
    static constexpr qsizetype kBufferSize = 1 << 16;

    void write(QStringView text, bool lineEnd);
    void writeBuffer();

    std::function<void()> m_flushLogs;
    QString m_held;
    QList<Writer> m_writers;
    QByteArray m_buffer;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    bool m_writing = false;
};

} // namespace wf
