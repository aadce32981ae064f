#pragma once

#include "model/FileStamp.h"

#include <QString>

#include <functional>
#include <future>
#include <memory>

namespace wf {

class Task;

class DataTable;

// Reads an items file on a worker thread, so that the items of a large Setup
// are read while the window is still being built. The rows read are handed
// over only when they come from the file as it still stands; otherwise, and
// when the reading failed, the caller reads the file itself, which reports
// any error as a plain reading would.
class ItemsPrefetch
{
public:
    // Starts reading the items file at `path` into a table with the fields
    // of `like`; when `held`, the reading waits until release(). `done`,
    // when given, is called on the worker thread once the reading has ended,
    // well or not.
    ItemsPrefetch(const QString &path, const DataTable &like, std::function<void()> done = {}, bool held = false);
    // Releases the reading and waits for it to end.
    ~ItemsPrefetch();

    ItemsPrefetch(const ItemsPrefetch &) = delete;
    ItemsPrefetch &operator=(const ItemsPrefetch &) = delete;

    // Lets a held reading begin; once is enough.
    void release();

    // Releases and waits for the reading, and puts the rows read in force in tFiles (in
    // its sort order) when they were read from `path` without error and the
    // file has not changed since. Returns whether it did; a prefetch hands
    // its rows over once.
    bool takeInto(const QString &path, DataTable &tFiles);

    // The file being read.
    const QString &path() const { return m_path; }
    // Whether the reading has ended (takeInto() then does not wait).
    bool isDone() const;

private:
    QString m_path;
    FileStamp m_stamp;
    std::unique_ptr<DataTable> m_table;
    std::unique_ptr<Task> m_task; // none: nothing is read (no file, or no thread)
    bool m_read = false;          // set by the task: the file was read without error
    std::promise<void> m_gate;
    bool m_released = false;
};

} // namespace wf
