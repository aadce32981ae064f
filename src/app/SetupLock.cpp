#include "app/SetupLock.h"

#include "base/Error.h"
#include "base/RegularFile.h"

#include <QDir>
#include <QLockFile>
#include <QSysInfo>

namespace wf {

namespace {

// Why `lock` of the Setup `setupName` could not be taken, in words.
QString refusal(const QLockFile &lock, const QString &setupName, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    if (lock.error() != QLockFile::LockFailedError)
        return QStringLiteral("Cannot lock the Setup \"%1\": the lock file %2 cannot be made there%3")
            .arg(setupName, file,
                 lock.error() == QLockFile::PermissionError ? QStringLiteral(" (permission denied)") : QString());
    qint64 pid = 0;
    QString host;
    QString program;
    if (!lock.getLockInfo(&pid, &host, &program))
        return QStringLiteral("The Setup \"%1\" is in use by another program: its lock file %2 is there, but "
                              "cannot be read")
            .arg(setupName, file);
    QString text = QStringLiteral("The Setup \"%1\" is in use by %2 (process %3 on %4). Only one Wrenfold at a "
                                  "time can work on a Setup: try again once that one has ended")
                       .arg(setupName, program.isEmpty() ? QStringLiteral("another program") : program,
                            QString::number(pid), host);
    // A process on another host cannot be seen from here, so its lock stays
    // until someone who knows it has ended removes it.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        text += QStringLiteral(". If it has ended, delete the lock file %1").arg(file);
    return text;
}

} // namespace

SetupLock::SetupLock(const QString &folder, const QString &setupName)
    : m_lock(std::make_unique<QLockFile>(pathOf(folder, setupName))), m_setupName(setupName)
{
    // QLockFile reads a lock file that stands there, through a link, and
    // would wait for ever on a named pipe: only a regular file is one.
    if (const QString problem = fileKindProblem(m_lock->fileName()); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot lock the Setup \"%1\": the lock file %2 cannot be used: %3")
                        .arg(setupName, QDir::toNativeSeparators(m_lock->fileName()), problem));
    // Only a lock whose process has ended is stale, however old it is: a
    // long publish keeps its lock for as long as it runs.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        throw Error(refusal(*m_lock, setupName, m_lock->fileName()));
}

SetupLock::~SetupLock() = default;

QString SetupLock::pathOf(const QString &folder, const QString &setupName)
{
    return folder + setupName + QStringLiteral(".lock");
}

} // namespace wf
