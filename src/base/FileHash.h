#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QFile;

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

// The SHA-256 of `file` (open for reading) from where it stands to its end,
// in lower-case hex, read a megabyte at a time; nothing when a read fails
// (the file's errorString() then says why).
std::optional<QByteArray> sha256Of(QFile &file);

// The SHA-256 of the file at `path`, as sha256Of() gives it. Throws
// wf::Error "Cannot open file <path>" when it cannot be read.
QByteArray sha256OfFile(const QString &path);

} // namespace wf
