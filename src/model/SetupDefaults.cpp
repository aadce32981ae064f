/*
 * Resets tSettings to one posted row holding a new Setup's defaults, posts any edit pending in
 * either Setup table, and builds the two tables, with the items table sorted by Order.
 */
#include "model/SetupDefaults.h"

#include "model/DataTable.h"

#include <QDir>

namespace wf {

void SetDefaultSettings(DataTable &tSettings, const QString &programFolder)
{
    tSettings.cancel();
    while (!tSettings.isEmpty())
        tSettings.remove();
    tSettings.insert();
    // No separator is added before "Files", so the folder must already end with one: "C:/Wf/"
    // gives "C:\Wf\Files" on Windows.
    const QString localFiles = QDir::toNativeSeparators(programFolder + QStringLiteral("Files"));
    for (const SettingField &field : fields::settings()) {
        const QVariant value = field.name == setting::LocalFileDirectory ? QVariant(localFiles) : field.byDefault;
        // A field without a default has an invalid value here; it is skipped and stays unset.
        if (value.isValid())
            tSettings.setValue(tSettings.field(field.name), value);
    }
    tSettings.post();
}

void PostPendingEdits(DataTable &tSettings, DataTable &tFiles)
{
    if (tSettings.isEditing())
        tSettings.post();
    if (tFiles.isEditing())
        tFiles.post();
}

DataTable *newSettingsTable(QObject *parent)
{
    return new DataTable(QStringLiteral("tSettings"), settingsFields(), parent);
}

DataTable *newItemsTable(QObject *parent)
{
    auto *table = new DataTable(QStringLiteral("tFiles"), itemFields(), parent);
    table->setSortField(table->field(item::Order), true);
    return table;
}

} // namespace wf
