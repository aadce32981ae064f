#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace wf {

// SHA-256 as the system's crypto library computes it, with the processor's
// own instructions where it has them: a page of hundreds of megabytes is
// hashed in a fraction of a second, several times faster than a portable
// implementation. Where the library cannot be loaded, Qt's portable code
// computes it.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(QByteArrayView bytes);
    // The hash of everything added, in lower-case hex; ends the hashing.
    QByteArray hexResult();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// For tests only: how every hash from now on, on any thread, finds the
// crypto library. Unloadable: as on a system that cannot load it (Qt's own
// SHA-256 computes the same hashes), also after it was loaded. Failing:
// every hash throws a wf::Error, as one that runs out of memory would, so
// that the commands' failure paths can be tried.
enum class CryptoForTest { Normal, Unloadable, Failing };
void setCryptoForTest(CryptoForTest mode);

// The SHA-256 of the file at `path`, in lower-case hex, read a megabyte at a
// time; nothing when it cannot be opened or read, with the system's reason
// in `reason`. A symbolic link or a special file is not read (see
// openRegularFile()).
std::optional<QByteArray> sha256OfPath(const QString &path, QString &reason);

// The same; throws wf::Error "Cannot open file <path>" when the file cannot
// be read.
QByteArray sha256OfFile(const QString &path);

// The SHA-256 of the file at `path`, taken on a thread of its own from the
// moment the object is made, beside other work on the file (a check, a
// transfer). That work may have read another version of the file if the
// file at `path` is no longer the one that was opened, as it was then (its
// size, its times): checkUnchanged() and result() throw wf::Error then. An
// object dropped before result() stops reading.
class FileHashAhead
{
public:
    explicit FileHashAhead(const QString &path);
    ~FileHashAhead();
    FileHashAhead(const FileHashAhead &) = delete;
    FileHashAhead &operator=(const FileHashAhead &) = delete;

    // While held, the thread pauses between blocks, so that on a machine of
    // few processors a step that cannot wait (a transfer) goes first.
    void hold(bool held);
    // Throws when the file has changed (see above); does not wait.
    void checkUnchanged() const;
    // Waits for the hash (holding it back no longer) and returns it in
    // lower-case hex; throws when the file could not be read or has changed.
    // Once it has returned, later calls return the same.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace wf
