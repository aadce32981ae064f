#include "base/SecretText.h"

#include <cstring>

namespace wf {

namespace {

// A clearing that the compiler may not leave out because nothing reads the
// bytes afterwards.
void clearBytes(void *data, std::size_t size)
{
#if defined(__GLIBC__)
    explicit_bzero(data, size);
#else
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    while (size--)
        *bytes++ = 0;
#endif
}

} // namespace

void wipe(QString &text)
{
    if (!text.isEmpty())
        clearBytes(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        clearBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace wf
