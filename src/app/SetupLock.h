#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace wf {

// Keeps a second Wrenfold (a window or wrenfold-cli, on this machine or on
// another that shares the folder) from writing a Setup that one is already
// working on: while a SetupLock lives, the file "<Setup>.lock" beside the
// setup file names the process that holds it (its process id, host and
// program). A lock whose process has ended without removing it (killed, say,
// or the machine went down) is taken over; a lock made on another host is
// never taken over, since nobody here can tell whether its process still
// runs. Not copied; lives on one thread.
class SetupLock
{
public:
    // Takes the lock of the Setup `setupName` whose files live in `folder`
    // (ending with a separator). Throws wf::Error when another process holds
    // it (the message names that process), or when the lock file cannot be
    // made there or is anything but a regular file (a link, a named pipe).
    SetupLock(const QString &folder, const QString &setupName);
    ~SetupLock(); // releases the lock
    SetupLock(const SetupLock &) = delete;
    SetupLock &operator=(const SetupLock &) = delete;

    const QString &setupName() const { return m_setupName; }

    // The lock file of the Setup `setupName` in `folder`.
    static QString pathOf(const QString &folder, const QString &setupName);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_setupName;
};

} // namespace wf
