#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

// A small file system of its own (tmpfs) mounted on a temporary folder (or
// on the folder `mountOn`, which must exist, for one folder of a tree to be
// full), so that a test can fill it to the last byte or make it read-only:
// a full disk and a read-only folder that even root cannot write to.
// Mounting needs root on Linux; isValid() is false elsewhere, and
// errorString() says why.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int kilobytes = 512, const QString &mountOn = QString())
        : m_mountPoint(mountOn.isEmpty() ? m_dir.path() : mountOn)
    {
#ifdef Q_OS_LINUX
        if (geteuid() != 0) {
            m_error = QStringLiteral("mounting a small file system needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("wrenfold-test", path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0) {
            m_error =
                QStringLiteral("cannot mount a small file system: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(kilobytes);
        m_error = QStringLiteral("small file systems are mounted on Linux only");
#endif
    }
    ~SmallFileSystem()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(path().toLocal8Bit().constData(), MNT_DETACH);
#endif
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isValid() const
    {
        return m_mounted;
    }
    QString errorString() const
    {
        return m_error;
    }
    QString path() const
    {
        return m_mountPoint;
    }

    // Takes every free byte with a file named "filler"; true when the file
    // system is then full.
    bool fill()
    {
        QFile filler(path() + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        // The last block may have gone in part: fill up byte by byte.
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }

    bool setReadOnly(bool readOnly)
    {
#ifdef Q_OS_LINUX
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, path().toLocal8Bit().constData(), nullptr, flags, nullptr) == 0;
#else
        Q_UNUSED(readOnly);
        return false;
#endif
    }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_error;
};
