// One libFuzzer target: WF_FUZZ_CHECK names the check of ReaderChecks.h that
// every input goes through. An input the check finds fault with aborts the
// run, which libFuzzer reports as a crash and saves.

#include "ReaderChecks.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// A folder of the run's own, in memory where the system offers it, so that
// the file every input passes through costs little.
const QString &runFolder()
{
    static const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir(QDir(shm).exists() ? shm + QStringLiteral("/wrenfold-fuzz-XXXXXX")
                                                : QDir::tempPath() + QStringLiteral("/wrenfold-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder for the inputs\n");
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString problem = wf::fuzz::WF_FUZZ_CHECK(
        runFolder(), QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
