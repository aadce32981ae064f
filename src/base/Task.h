#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace wf {

// A piece of work on a thread of its own: the one way Wrenfold starts a
// thread. What the work throws is kept and thrown again by wait(), on the
// thread that waits, so that no exception ever ends the program from a
// worker. cancel() asks the work to stop; the work looks at cancelled()
// between its steps. The destructor asks it to stop and waits for it; a
// failure nobody waited for is dropped there (a destructor throws nothing).
class Task
{
public:
    // Starts `work` at once. Throws wf::Error when the system cannot start a
    // thread.
    explicit Task(std::function<void()> work);
    ~Task();
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // Waits until the work has ended, and throws what it threw. Once only:
    // a second call returns at once.
    void wait();
    // Asks the work to stop; any thread may call it.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // Whether the work has ended (wait() then returns at once).
    bool finished() const { return m_finished; }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace wf
