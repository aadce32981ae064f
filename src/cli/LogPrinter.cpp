#include "cli/LogPrinter.h"

#include "base/ControlText.h"
#include "log/SessionLog.h"

#include <QStringEncoder>

namespace wf {

LogPrinter::LogPrinter(const SessionLog &log, std::FILE *out, QObject *parent) : QObject(parent), m_log(log), m_out(out)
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
    // The lines go out in writes of about a megabyte: a merge reports
    // hundreds of thousands.
    if (m_beforeWrite)
        m_beforeWrite();
    QByteArray bytes;
    const auto writeOut = [&] {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
        bytes.clear();
    };
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (qsizetype i = m_printed; i < end; ++i) {
        // What a server said goes to a terminal with its control
        // characters escaped: they would act there.
        const QString line = escapedControls(m_log.line(int(i)));
        const qsizetype had = bytes.size();
        bytes.resize(had + utf8.requiredSpace(line.size()) + 1);
        char *out = utf8.appendToBuffer(bytes.data() + had, line);
        *out++ = '\n';
        bytes.resize(out - bytes.constData());
        if (bytes.size() >= (1 << 20))
            writeOut();
    }
    writeOut();
    std::fflush(m_out);
    m_printed = end;
}

} // namespace wf
