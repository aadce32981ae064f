#include "cli/LogPrinter.h"

#include "base/ControlText.h"
#include "log/SessionLog.h"

#include <QStringEncoder>

#include <algorithm>
#include <charconv>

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
    constexpr qsizetype kWriteSize = 1 << 20;
    QByteArray bytes;
    bytes.reserve(kWriteSize + 4096);
    const auto writeOut = [&] {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_out);
        bytes.truncate(0);
    };
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const auto append = [&](QByteArray &to, const QString &text) {
        // What a server said goes to a terminal with its control
        // characters escaped: they would act there.
        const QString line = escapedControls(text);
        const qsizetype had = to.size();
        to.resize(had + utf8.requiredSpace(line.size()));
        to.resize(utf8.appendToBuffer(to.data() + had, line) - to.constData());
    };
    for (qsizetype i = m_printed; i < end;) {
        // A run of numbered lines (a merge's hundreds of thousands of
        // "Line : n deleted.") is written from its two texts and the
        // numbers, without a string for every line.
        if (const auto run = m_log.numberedAt(int(i))) {
            QByteArray before;
            append(before, run->before);
            QByteArray after;
            append(after, run->after);
            after.append('\n');
            const qsizetype lines = std::min<qsizetype>(run->remaining, end - i);
            char number[24];
            for (qsizetype k = 0; k < lines; ++k) {
                const auto digits = std::to_chars(number, number + sizeof number, run->number + k).ptr;
                bytes.append(before).append(number, digits - number).append(after);
                if (bytes.size() >= kWriteSize)
                    writeOut();
            }
            i += lines;
            continue;
        }
        append(bytes, m_log.line(int(i)));
        bytes.append('\n');
        if (bytes.size() >= kWriteSize)
            writeOut();
        ++i;
    }
    writeOut();
    std::fflush(m_out);
    m_printed = end;
}

} // namespace wf
