#include "base/SaveFile.h"

#include "base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace wf {

void saveWholeFile(const QString &path, QByteArrayView bytes)
{
    StreamedSave file(path);
    file.write(bytes);
    file.commit();
}

namespace {

constexpr qsizetype kWriteSize = 1 << 20;

#ifdef Q_OS_LINUX
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes all of `bytes` to `fd`; false, with errno set, when the system refused.
bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

#endif

} // namespace

UnnamedFile::~UnnamedFile() = default;

bool UnnamedFile::open(const QString &folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        throw Error(systemError());
    }
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(m_file.errorString());
    }
    return true;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

void syncFileData(QFileDevice &file)
{
#ifdef Q_OS_LINUX
    if (::fdatasync(file.handle()) != 0)
        throw Error(systemError());
#else
    Q_UNUSED(file);
#endif
}

void UnnamedFile::sync()
{
    syncFileData(m_file);
}

void UnnamedFile::name(const QString &path)
{
#ifdef Q_OS_LINUX
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw Error(problem);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_file.handle());
    QByteArray named;
    for (int attempt = 0;; ++attempt) {
        named = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, named.constData(), AT_SYMLINK_FOLLOW) == 0)
            break;
        if (errno != EEXIST || attempt == 10)
            throw Error(systemError());
    }
    if (::rename(named.constData(), target.constData()) != 0) {
        const QString reason = systemError();
        ::unlink(named.constData());
        throw Error(reason);
    }
#else
    Q_UNUSED(path);
#endif
}

void saveWholeFileWithoutWaiting(const QString &path, QByteArrayView bytes)
{
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw Error(problem);
    UnnamedFile file;
    if (!file.open(QFileInfo(path).absolutePath())) {
        saveWholeFile(path, bytes);
        return;
    }
#ifdef Q_OS_LINUX
    if (!writeAll(file.file().handle(), bytes))
        throw Error(systemError());
    sync_file_range(file.file().handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    file.name(path);
}

StreamedSave::StreamedSave(const QString &path) : m_file(path)
{
    // A link in the file's place would have the write land where it points;
    // a named pipe or a device there is no file to replace.
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw Error(problem);
    // Unbuffered, so that every write reaches the system here and a refused
    // one is seen: a buffered rest that fails to flush at commit() would go
    // unnoticed and leave a truncated file in place of the good one.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(m_file.errorString());
    m_buffer.reserve(kWriteSize);
}

void StreamedSave::write(QByteArrayView bytes)
{
    if (m_buffer.size() + bytes.size() <= kWriteSize) {
        m_buffer.append(bytes);
        return;
    }
    writeOut(m_buffer);
    // Emptied, not freed: the next writes fill the same memory.
    m_buffer.truncate(0);
    if (bytes.size() >= kWriteSize)
        writeOut(bytes);
    else
        m_buffer.append(bytes);
}

void StreamedSave::writeOut(QByteArrayView bytes)
{
    // A short write sets no error of its own; writing on until the system
    // refuses gives its reason (a full disk, a size limit). The reason must
    // be read before commit(), which clears it.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = m_file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            throw Error(m_file.errorString());
        written += n;
    }
}

void StreamedSave::commit()
{
    writeOut(m_buffer);
    m_buffer.clear();
    if (!m_file.commit())
        throw Error(m_file.errorString());
}

namespace {

// Copies by the system, from the current position of each file to its end.
// Returns false when the system cannot copy between these two files (another
// kind of file system, an old kernel) and nothing was copied; throws when it
// failed part of the way.
bool systemCopy(QFile &from, QSaveFile &to)
{
#ifdef Q_OS_LINUX
    bool copied = false;
    for (;;) {
        const ssize_t n = copy_file_range(from.handle(), nullptr, to.handle(), nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0) {
            copied = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (!copied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return false;
        throw Error(QString::fromLocal8Bit(std::strerror(errno)));
    }
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return false;
#endif
}

} // namespace

void copyWholeFile(const QString &source, const QString &path)
{
    QFile from;
    const auto cannotRead = [&](const QString &reason) {
        return SourceError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), reason), reason);
    };
    QSaveFile to(path);
    const auto cannotWrite = [&](const QString &reason) {
        return CopyError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason), reason);
    };
    if (QFileInfo(source).isDir() && !QFileInfo(source).isSymLink())
        throw cannotRead(QStringLiteral("it is a folder"));
    if (const QString problem = openRegularFile(from, source, QIODevice::Unbuffered); !problem.isEmpty())
        throw cannotRead(problem);
    if (const QString problem = fileKindProblem(path); !problem.isEmpty())
        throw cannotWrite(problem);
    if (!to.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw cannotWrite(to.errorString());
    bool copied = false;
    try {
        copied = systemCopy(from, to);
    } catch (const Error &e) {
        throw cannotWrite(e.message());
    }
    if (!copied) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (;;) {
            const qint64 n = from.read(chunk.data(), chunk.size());
            if (n < 0)
                throw cannotRead(from.errorString());
            if (n == 0)
                break;
            for (qint64 written = 0; written < n;) {
                const qint64 w = to.write(chunk.constData() + written, n - written);
                if (w <= 0)
                    throw cannotWrite(to.errorString());
                written += w;
            }
        }
    }
    if (!to.commit())
        throw cannotWrite(to.errorString());
}

} // namespace wf
