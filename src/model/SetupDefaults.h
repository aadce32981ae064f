#pragma once

#include <QString>
#include <QVariant>

namespace wf {

class DataTable;

// The example host names and placeholder log-on of a new Setup. They only
// show the user what belongs in each field; the host names are in the
// example.com domain, which is reserved for documentation.
inline constexpr char kExampleWebHost[] = "www.example.com";
inline constexpr char kExampleFtpHost[] = "ftp.example.com";
inline constexpr char kPlaceholderUser[] = "username";
inline constexpr char kPlaceholderPassword[] = "password";

// Makes the table tSettings hold exactly one row with the defaults of a new
// Setup (SettingField::byDefault): every row is deleted, a new row is
// inserted, the defaults are set in the fields' order and the row is posted.
// Fields without a default (the section tags, LinksFile) stay without value. `programFolder` ends with a separator;
// LocalFileDirectory becomes its folder "Files". tFiles is not touched.
void SetDefaultSettings(DataTable &tSettings, const QString &programFolder);

// Posts the pending row of tSettings, then that of tFiles; a table that is
// neither editing nor inserting is left alone.
void PostPendingEdits(DataTable &tSettings, DataTable &tFiles);

// Creates the two tables of a Setup: tSettings (unsorted) and tFiles (ordered
// by Order, descending until a Setup's SortDescend says otherwise).
DataTable *newSettingsTable(QObject *parent = nullptr);
DataTable *newItemsTable(QObject *parent = nullptr);

} // namespace wf
