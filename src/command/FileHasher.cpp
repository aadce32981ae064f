/*
 * Computes a file's SHA-256 by reading it in blocks, either straight on the calling thread or,
 * from kWorkerThreshold bytes up, inside a lambda handed to runOnWorkerThread() between started()
 * and ended(). m_busy turns away a second call while one runs, and a scope guard clears it however
 * the call ends. m_cancelled is cleared when a call starts and checked before each block. Read
 * failures are stored in a local string and thrown only once the reading is over, on the calling
 * thread.
 */
#include "command/FileHasher.h"

#include "base/Error.h"
#include "base/FileHash.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "net/WorkerThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QScopeGuard>

namespace wf {

namespace {

// Each read asks for at most 2^20 bytes, the same amount as kWorkerThreshold.
constexpr qint64 kBlockSize = qint64(1) << 20;
constexpr qint64 kProgressEveryMs = 100;

} // namespace

QString FileHasher::sha256(const QString &path)
{
    // Checked before the guard exists, so a call refused here leaves m_busy set for the call that
    // is still running.
    if (m_busy)
        throw Error(QStringLiteral("Another checksum is still being computed"));
    const QString shown = QDir::toNativeSeparators(path);
    // A link could make the checksum that of another file than the one named.
    refuseLink(path);
    QFile file;
    if (const QString problem = openRegularFile(file, path); !problem.isEmpty())
        throw Error(QStringLiteral("Cannot compute the checksum of %1: %2").arg(shown, problem));
    m_busy = true;
    // Free again however this ends: a failure (the crypto library missing,
    // memory short) must not leave every later checksum refused.
    const auto idle = qScopeGuard([this] { m_busy = false; });
    // A cancel() made before this call is forgotten here; only one made while the blocks are read
    // stops it.
    m_cancelled = false;
    const qint64 total = file.size();
    const QString name = QFileInfo(path).fileName();
    Sha256 hash;
    QString failure;
    // Reads the whole file; on the worker thread it reports its progress to
    // this object's thread, queued.
    const auto readAll = [&](bool report) {
        QByteArray block(kBlockSize, Qt::Uninitialized);
        qint64 done = 0;
        QElapsedTimer clock;
        clock.start();
        // Starting 100 ms in the past makes the first block report at once: after 3 ms, 3 - (-100)
        // = 103 ≥ 100.
        qint64 reported = -kProgressEveryMs;
        for (;;) {
            if (m_cancelled) {
                failure = QStringLiteral("Computing the checksum of %1 was cancelled").arg(shown);
                return;
            }
            const qint64 got = file.read(block.data(), block.size());
            if (got < 0) {
                failure = QStringLiteral("Cannot compute the checksum of %1: %2").arg(shown, file.errorString());
                return;
            }
            if (got == 0)
                break;
            hash.add(QByteArrayView(block.constData(), got));
            done += got;
            if (report && clock.elapsed() - reported >= kProgressEveryMs) {
                reported = clock.elapsed();
                // done and total are captured by value, since the queued lambda runs later on this
                // object's thread while the worker keeps changing done.
                QMetaObject::invokeMethod(
                    this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
            }
        }
        if (report)
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
    };
    if (total < kWorkerThreshold) {
        readAll(false);
    } else {
        emit started(name);
        // If runOnWorkerThread() throws, ended() is still emitted to pair with started() before
        // the exception goes on.
        try {
            if (!runOnWorkerThread([&] { readAll(true); }))
                failure = QStringLiteral("Cannot compute the checksum of %1: no thread could be started").arg(shown);
        } catch (...) {
            emit ended();
            throw;
        }
        emit ended();
    }
    // The failure is thrown here rather than inside readAll, so no exception leaves the worker
    // thread, and only after ended().
    if (!failure.isEmpty())
        throw Error(failure);
    return QString::fromLatin1(hash.hexResult());
}

} // namespace wf
