#include "model/ItemsPrefetch.h"

#include "model/DataTable.h"
#include "model/ItemsFile.h"

namespace wf {

ItemsPrefetch::ItemsPrefetch(const QString &path, const DataTable &like, std::function<void()> done, bool held)
    : m_path(path), m_table(std::make_unique<DataTable>(like.name(), like.fields()))
{
    if (!held)
        release();
    // The stamp is taken before the reading starts: a file changed while it
    // is read then no longer matches it.
    m_stamp = FileStamp::of(path);
    if (m_stamp.size < 0)
        return;
    // The table is made here and only filled on the worker thread; nothing is
    // connected to it, and it is touched again only after the future is
    // ready.
    DataTable *table = m_table.get();
    m_read = std::async(std::launch::async, [path, table, done = std::move(done), gate = m_gate.get_future()] {
        gate.wait();
        bool read = false;
        try {
            LoadItemsFile(path, *table);
            read = true;
        } catch (...) {
            read = false;
        }
        if (done)
            done();
        return read;
    });
}

ItemsPrefetch::~ItemsPrefetch()
{
    release();
    if (m_read.valid())
        m_read.wait();
}

void ItemsPrefetch::release()
{
    if (m_released)
        return;
    m_released = true;
    m_gate.set_value();
}

bool ItemsPrefetch::isDone() const
{
    return !m_read.valid() || m_read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool ItemsPrefetch::takeInto(const QString &path, DataTable &tFiles)
{
    if (!m_read.valid())
        return false;
    release();
    const bool read = m_read.get();
    if (!read || path != m_path || FileStamp::of(path) != m_stamp)
        return false;
    tFiles.takeRowsFrom(*m_table);
    return true;
}

} // namespace wf
