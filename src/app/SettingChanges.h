#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace wf {

class DataTable;

// A setting changed by its name, as `wrenfold-cli set FIELD=VALUE` gives
// it: the field's name as `show` prints it (letter case aside) and its new
// value as text ("True" or "False", "yes" or "no", "1" or "0" for a
// yes/no field).
struct SettingChange
{
    QString field;
    QString value;
};

// Why each of `changes` cannot be made to the settings `tSettings`, one
// sentence per refused value, naming the field: a field the setup file
// does not keep, a text longer than the field or holding a line break or
// another control character, a yes/no that is neither, a Filename or a
// FeedFile that leads out of the folder or names one of Wrenfold's own
// files (the Settings tab's check), a FeedFile that is the page, a Host
// that is none of the forms the Settings tab names (a port that is no
// port). The other changes are taken into account: a FeedFile is checked
// against the Filename it will stand beside. Empty when all can be made.
QStringList settingChangeProblems(const QList<SettingChange> &changes, const DataTable &tSettings);

// Makes `changes`, which settingChangeProblems() found sound, in the row
// in force of `tSettings` and posts it. A field is found by its name
// without regard to letter case.
void applySettingChanges(const QList<SettingChange> &changes, DataTable &tSettings);

} // namespace wf
