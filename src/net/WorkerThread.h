#pragma once

#include <functional>

namespace wf {

// Runs `work` on a new worker thread and keeps processing the calling
// thread's events until it has ended, so that a window repaints and stays
// usable while the network is waited on. Events that the work posted to the
// calling thread are all delivered before this returns. Returns false, and
// runs nothing, when no thread could be started. What `work` throws is
// thrown here, on the calling thread, once its events are delivered.
bool runOnWorkerThread(const std::function<void()> &work);

} // namespace wf
