/*
 * Encodes a command's text as UTF-8 into one buffer and writes it to standard output. The status
 * lines not yet printed are flushed before the first write. finish() then drains the held text and
 * the held writers, and pushes out the buffered bytes even when a writer throws.
 */
#include "cli/CommandOutput.h"

#include <cstdio>

namespace wf {

void CommandOutput::finish()
{
    m_flushLogs();
    write(m_held);
    try {
        for (const Writer &writer : std::as_const(m_writers))
            writer([this](QStringView text) { write(text); });
    } catch (...) {
        writeBuffer();
        std::fflush(stdout);
        throw;
    }
    writeBuffer();
    std::fflush(stdout);
}

void CommandOutput::write(QStringView text, bool lineEnd)
{
    if (!m_writing) {
        m_flushLogs();
        m_writing = true;
    }
    const qsizetype had = m_buffer.size();
    // Reserves the encoder's worst case plus one byte for a line end, then shrinks the array back
    // to the bytes actually produced.
    m_buffer.resize(had + m_encoder.requiredSpace(text.size()) + 1);
    char *end = m_encoder.appendToBuffer(m_buffer.data() + had, text);
    if (lineEnd)
        *end++ = '\n';
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= kBufferSize)
        writeBuffer();
}

void CommandOutput::writeBuffer()
{
    std::fwrite(m_buffer.constData(), 1, static_cast<std::size_t>(m_buffer.size()), stdout);
    m_buffer.resize(0);
}

} // namespace wf
