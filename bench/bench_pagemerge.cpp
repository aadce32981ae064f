// Change File on a large page against the plain cost of reading and writing
// that page, and filling a status list with a million lines.

#include "base/SaveFile.h"
#include "log/SessionLog.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"
#include "page/PageMerge.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPageLines = 1'000'000;

// A page of a million lines whose middle half stands between the markers.
QByteArray largePage()
{
    QByteArray page;
    for (int i = 0; i < kPageLines; ++i) {
        if (i == kPageLines / 4)
            page += "<!-- LINKSTART -->\r\n";
        else if (i == kPageLines * 3 / 4)
            page += "<!-- LINKEND -->\r\n";
        else
            page += "<p>Line " + QByteArray::number(i) + " of a large page</p>\r\n";
    }
    return page;
}

// `folder` ends in a slash because SetDefaultSettings and ChangeFile take the folder in that form.
// The page's bytes are built once per case.
struct PageFolder
{
    QTemporaryDir dir;
    QString folder = dir.path() + QLatin1Char('/');
    QString path = folder + QStringLiteral("Files.html");
    QByteArray page = largePage();

    // Writes the unmerged page back, so every merge starts from the same page.
    void restore() const { wf::saveWholeFile(path, page); }
};

// Reads the same page and writes it back unchanged: the cost of the file work alone, without a
// merge.
void readAndWritePage(benchmark::State &state)
{
    const PageFolder f;
    f.restore();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        wf::saveWholeFile(f.path, bytes);
    }
}
BENCHMARK(readAndWritePage)->Unit(benchmark::kMillisecond);

void changeFile(benchmark::State &state)
{
    const PageFolder f;
    std::unique_ptr<wf::DataTable> settings(wf::newSettingsTable());
    std::unique_ptr<wf::DataTable> items(wf::newItemsTable());
    wf::SetDefaultSettings(*settings, f.folder);
    for (auto _ : state) {
        // Restoring the page and making a fresh log are kept out of the time. A new SessionLog
        // each pass keeps trace lines from piling up across passes.
        state.PauseTiming();
        f.restore();
        wf::SessionLog lTrace;
        state.ResumeTiming();
        benchmark::DoNotOptimize(wf::ChangeFile(f.folder, *settings, *items, lTrace));
    }
}
BENCHMARK(changeFile)->Unit(benchmark::kMillisecond);

void addMillionStatusLines(benchmark::State &state)
{
    for (auto _ : state) {
        // A new log each pass, so every pass adds its million lines to an empty log.
        wf::SessionLog log;
        for (int i = 0; i < 1'000'000; ++i)
            log.addStatusLine(QStringLiteral("Line : ") + QString::number(i) + QStringLiteral(" deleted."));
        benchmark::DoNotOptimize(log.count());
    }
}
BENCHMARK(addMillionStatusLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
