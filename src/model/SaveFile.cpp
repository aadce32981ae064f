#include "model/SaveFile.h"

#include "model/Error.h"

#include <QSaveFile>

namespace wf {

void saveWholeFile(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that every write reaches the system here and a refused
    // one is seen: a buffered rest that fails to flush at commit() would go
    // unnoticed and leave a truncated file in place of the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(file.errorString());
    // A short write sets no error of its own; writing on until the system
    // refuses gives its reason (a full disk, a size limit). The reason must
    // be read before commit(), which clears it.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            throw Error(file.errorString());
        written += n;
    }
    if (!file.commit())
        throw Error(file.errorString());
}

} // namespace wf
