#include "cli/LogPrinter.h"

#include "log/SessionLog.h"

namespace wf {

LogPrinter::LogPrinter(const SessionLog &log, std::FILE *out, QObject *parent)
    : QObject(parent), m_log(log), m_out(out)
{
    connect(&log, &SessionLog::lineAdded, this, [this] { printUpTo(m_log.count() - 1); });
}

LogPrinter::~LogPrinter()
{
    flush();
}

void LogPrinter::flush()
{
    printUpTo(m_log.count());
}

void LogPrinter::printUpTo(qsizetype end)
{
    if (end <= m_printed)
        return;
    QByteArray bytes;
    for (qsizetype i = m_printed; i < end; ++i)
        bytes += m_log.lines().at(i).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
    std::fflush(m_out);
    m_printed = end;
}

} // namespace wf
