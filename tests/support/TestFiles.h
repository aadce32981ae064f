#pragma once

#include "ScriptedPrompts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Small helpers shared by the tests of Wrenfold's files.
namespace testfiles {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The declaration and line feed with which all of Wrenfold's XML files begin.
inline const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";

// Writes a file of Wrenfold's kind, the declaration followed by `tree`, and
// returns its path.
inline QString writeXmlFile(const QString &path, const QByteArray &tree)
{
    if (!writeBytes(path, kDeclaration + tree))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The tree of an items file of `count` items, titled "Item 0" on, each with
// its number as Order: large enough a file to take a while to read.
inline QByteArray numberedItems(int count)
{
    QByteArray tree = "<Links>";
    for (int i = 0; i < count; ++i)
        tree += "<Link><Title>Item " + QByteArray::number(i) + "</Title><Order>" + QByteArray::number(i) +
                "</Order></Link>";
    return tree + "</Links>";
}

inline QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(WF_TEST_DATA "/files/") + QString::fromLatin1(name));
}

// While it lives, no file of this process can grow beyond `bytes`: a write
// past the limit fails as it would on a full disk. Works for root too, unlike
// a read-only folder. Unix only; elsewhere it limits nothing.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
#endif
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool active() const
    {
        return m_active;
    }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
#endif
};

// Checks the promise of every file writer: `write` is run twice, first to
// write the file at `path`, then under a file size limit too small for it, as
// on a full disk. The failure must be shown as a warning naming the file, and
// the file written first must be as it was, with no temporary file left.
inline void verifyFailedWriteKeepsEarlierFile(const QString &path, const std::function<void(wf::UserPrompts &)> &write)
{
    ScriptedPrompts prompts;
    write(prompts);
    const QByteArray earlier = readBytes(path);
    QVERIFY(!earlier.isEmpty());
    const QStringList filesBefore = QFileInfo(path).dir().entryList(QDir::Files);

    prompts.expectAnyMessage(wf::MessageIcon::Warning);
    {
        FileSizeLimit limit(earlier.size() / 2);
        if (!limit.active())
            QSKIP("cannot limit the file size here");
        write(prompts);
    }
    QVERIFY(prompts.verifyAllUsed());
    QVERIFY(prompts.shownTexts().last().startsWith(
        QStringLiteral("Cannot write the file \"%1\": ").arg(QDir::toNativeSeparators(path))));
    QCOMPARE(readBytes(path), earlier);
    QCOMPARE(QFileInfo(path).dir().entryList(QDir::Files), filesBefore);
}

} // namespace testfiles
