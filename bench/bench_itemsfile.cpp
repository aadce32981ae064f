// Writing and reading back an items file of 100,000 items, a megabyte read
// and parsed at a time; the round trip is checked once, value for value,
// before it is timed. tst_itemsfile reads three items in batches of a few
// bytes instead.

#include "base/UserPrompts.h"
#include "model/DataTable.h"
#include "model/ItemsFile.h"
#include "model/SetupDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The rows are numbered i from 0 to 99,999. Order and OldOrder are i - kItems / 2, so they run
// from -50,000 for i = 0 to 49,999 for the last row, and both negative and positive integers go
// through the file.
constexpr int kItems = 100'000;

// Prompts that only note that a warning was shown (none is expected) and
// answer every other question with Cancel.
class SilentPrompts : public wf::UserPrompts
{
public:
    bool warned = false;

    using wf::UserPrompts::message;
    // Returns the answer the caller passed in as its default, so a warning lets the caller go on
    // as if that button had been chosen.
    wf::Answer message(wf::MessageIcon, const QString &, wf::MessageButtons, wf::Answer answer) override
    {
        warned = true;
        return answer;
    }
    QString openFileName(const wf::FileDialogOptions &) override { return {}; }
    QStringList openFileNames(const wf::FileDialogOptions &) override { return {}; }
    QString saveFileName(const wf::FileDialogOptions &) override { return {}; }
    QString folderName(const wf::FileDialogOptions &) override { return {}; }
    QString askNewSetupName(const std::function<bool(const QString &)> &) override { return {}; }
    int chooseRow(const wf::RowChoice &) override { return -1; }
    bool confirmRows(wf::RowChoice &) override { return false; }
    bool printLog(const QStringList &, const QDateTime &) override { return false; }
    void setBusy(bool) override {}
    bool openUrl(const QString &) override { return false; }
    wf::TrustAnswer askTrust(const wf::PeerIdentity &) override { return wf::TrustAnswer::Cancel; }
};

// Builds the table inside one beginUpdate/endUpdate pair, opening each row with insert and closing
// it with post. Titles hold <, & and >, and notes hold a CR LF break. Full alternates, yes on odd
// i. Size cycles through 0 to 976. Only every thousandth row gets a Section, so 100 rows have one
// and the rest have none.
std::unique_ptr<wf::DataTable> manyItems()
{
    std::unique_ptr<wf::DataTable> items(wf::newItemsTable());
    // The table read back at the check is also made ascending, because sameItems compares the two
    // tables by row index.
    items->setSortDescending(false);
    items->beginUpdate();
    for (int i = 0; i < kItems; ++i) {
        items->insert();
        items->setInteger(u"Order", i - kItems / 2);
        items->setInteger(u"OldOrder", i - kItems / 2);
        items->setText(u"Title", QStringLiteral("Item %1 <&>").arg(i));
        items->setText(u"Notes", QStringLiteral("line\r\nline %1").arg(i));
        items->setText(u"FileName", QStringLiteral("f%1.zip").arg(i));
        items->setYesNo(u"Full", i % 2);
        items->setText(u"Size", QString::number(i % 977));
        if (i % 1000 == 0)
            items->setText(u"Section", QStringLiteral("Part %1").arg(i / 1000));
        items->post();
    }
    items->endUpdate();
    return items;
}

// Compares the row counts, then the text of every field that `a` has. Both tables come from
// newItemsTable, so they hold the same fields.
bool sameItems(const wf::DataTable &a, const wf::DataTable &b)
{
    if (a.rowCount() != b.rowCount())
        return false;
    for (int row = 0; row < a.rowCount(); ++row) {
        for (int field = 0; field < a.fields().size(); ++field) {
            // An empty text and no value are written alike.
            if (a.rowText(row, field) != b.rowText(row, field))
                return false;
        }
    }
    return true;
}

// Members start in declaration order, so the folder exists before `path` is made in it. The folder
// is removed with the object.
struct ItemsFolder
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Many.wfi"));
    std::unique_ptr<wf::DataTable> items = manyItems();
};

void writeItemsFile(benchmark::State &state)
{
    ItemsFolder f;
    SilentPrompts prompts;
    // Each pass writes the whole table over the file left by the last pass.
    for (auto _ : state) {
        if (!wf::SaveItemsFile(f.path, *f.items, prompts)) {
            state.SkipWithError("the items file could not be written");
            return;
        }
    }
}
BENCHMARK(writeItemsFile)->Unit(benchmark::kMillisecond);

void readItemsFile(benchmark::State &state)
{
    ItemsFolder f;
    SilentPrompts prompts;
    // The round trip is checked once, outside the timed loop, so the 100,000 rows are compared
    // only once.
    const bool written = wf::SaveItemsFile(f.path, *f.items, prompts);
    std::unique_ptr<wf::DataTable> read(wf::newItemsTable());
    read->setSortDescending(false);
    wf::LoadItemsFile(f.path, *read);
    if (!written || !sameItems(*read, *f.items)) {
        state.SkipWithError("the items read back are not the items written");
        return;
    }
    // Only LoadItemsFile is timed; the file and the target table are made before the loop.
    for (auto _ : state)
        wf::LoadItemsFile(f.path, *read);
}
BENCHMARK(readItemsFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
