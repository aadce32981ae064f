/*
 * Runs one function on its own std::thread and catches whatever it throws into m_failure, which
 * wait() rethrows after the join.
 */
#include "base/Task.h"

#include "base/Error.h"

#include <system_error>
#include <utility>

namespace wf {

Task::Task(std::function<void()> work)
{
    try {
        m_thread = std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                m_failure = std::current_exception();
            }
            m_finished = true;
        });
    } catch (const std::system_error &e) {
        throw Error(QStringLiteral("No thread could be started: ") + QString::fromLocal8Bit(e.what()));
    }
}

Task::~Task()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void Task::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    // exchange empties the stored failure, so only the first wait() throws it.
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace wf
