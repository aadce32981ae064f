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
// implementation.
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

// The SHA-256 of the file at `path`, in lower-case hex, read a megabyte at a
// time; nothing when it cannot be opened or read, with the system's reason
// in `reason`.
std::optional<QByteArray> sha256OfPath(const QString &path, QString &reason);

// The same; throws wf::Error "Cannot open file <path>" when the file cannot
// be read.
QByteArray sha256OfFile(const QString &path);

} // namespace wf
