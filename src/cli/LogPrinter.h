#pragma once

#include <QObject>

#include <cstdio>
#include <functional>

namespace wf {

class SessionLog;

// Prints the lines of a status log to a stream as they are added. The last
// line is held back until the next line arrives or the printer is flushed
// (or destroyed), so that a line replaced in place (the running byte count of
// a transfer) is printed once, with its final text.
class LogPrinter : public QObject
{
    Q_OBJECT

public:
    LogPrinter(const SessionLog &log, std::FILE *out, QObject *parent = nullptr);
    ~LogPrinter() override;

    void flush();
    // Called before each write, to make room for it (a progress line on the
    // same terminal wipes itself).
    void setBeforeWrite(std::function<void()> beforeWrite) { m_beforeWrite = std::move(beforeWrite); }

private:
    void printUpTo(qsizetype end);

    const SessionLog &m_log;
    std::FILE *m_out;
    qsizetype m_printed = 0;
    std::function<void()> m_beforeWrite;
};

} // namespace wf
