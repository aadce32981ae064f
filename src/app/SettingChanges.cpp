/*
 * Checks and applies a list of setting changes, each a field name and a text value, against the
 * settings table. settingChangeProblems runs every change through problemOf and collects one line
 * per refused value. applySettingChanges writes the values into the table and posts them once. It
 * does not check the values again: it throws only for an unknown field and turns an unreadable
 * yes/no value into false, so callers check for problems first.
 */
#include "app/SettingChanges.h"

#include "base/Error.h"
#include "base/FolderPaths.h"
#include "model/DataTable.h"
#include "model/Fields.h"
#include "net/ServerAddress.h"

#include <algorithm>
#include <optional>

namespace wf {

namespace {

// Accepts true/yes/1 or false/no/0 in any case and with blanks around them. Anything else,
// including an empty value, gives no value, which problemOf reports.
std::optional<bool> readYesNo(const QString &value)
{
    const QString word = value.trimmed().toLower();
    if (word == u"true" || word == u"yes" || word == u"1")
        return true;
    if (word == u"false" || word == u"no" || word == u"0")
        return false;
    return std::nullopt;
}

// Any code below 0x20, which includes tab, line feed and carriage return, counts as a control
// character, and so does 0x7f.
bool holdsControls(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// The value the setting `name` will have once `changes` are made.
QString valueAfter(QStringView name, const QList<SettingChange> &changes, const DataTable &tSettings)
{
    // Later changes to the same field win, whatever their case: the changes "filename=a" then
    // "Filename=b" leave b.
    QString value = tSettings.text(name);
    for (const SettingChange &change : changes) {
        if (QStringView(change.field).compare(name, Qt::CaseInsensitive) == 0)
            value = change.value;
    }
    return value;
}

// Returns the first problem found for one change, or an empty string when there is none. All the
// changes are passed so that FeedFile is checked against the Filename it will stand beside. Yes/no
// fields return before the width and control-character checks.
QString problemOf(const SettingChange &change, const QList<SettingChange> &changes, const DataTable &tSettings)
{
    const SettingField *field = fields::findSetting(change.field);
    if (!field)
        return QStringLiteral("%1: there is no such setting (show prints their names)").arg(change.field);
    const QString name = field->name.toString();
    if (field->stored == Stored::No)
        return QStringLiteral("%1: the setup file does not keep it").arg(name);
    if (field->kind == FieldKind::YesNo) {
        if (!readYesNo(change.value))
            return QStringLiteral("%1 is yes or no (True or False), not \"%2\"").arg(name, change.value);
        return QString();
    }
    if (field->kind == FieldKind::Text && change.value.size() > field->width)
        return QStringLiteral("%1 holds at most %2 characters, not %3")
            .arg(name)
            .arg(field->width)
            .arg(change.value.size());
    if (holdsControls(change.value))
        return QStringLiteral("%1 cannot hold a line break or another control character").arg(name);
    // An empty Filename skips the page-name check.
    if (field->name == setting::Filename && !change.value.isEmpty()) {
        if (const QString problem = pageNameProblem(change.value); !problem.isEmpty())
            return problem;
    }
    if (field->name == setting::FeedFile) {
        const QString page = valueAfter(setting::Filename, changes, tSettings);
        if (const QString problem = feedNameProblem(change.value, page); !problem.isEmpty())
            return problem;
    }
    if (field->name == setting::FTPHost) {
        try {
            // Called only for the error it may throw; the parsed address is not kept.
            ServerAddress::parse(change.value);
        } catch (const Error &e) {
            return QStringLiteral("FTPHost: ") + e.message();
        }
    }
    return QString();
}

} // namespace

QStringList settingChangeProblems(const QList<SettingChange> &changes, const DataTable &tSettings)
{
    QStringList problems;
    for (const SettingChange &change : changes) {
        if (const QString problem = problemOf(change, changes, tSettings); !problem.isEmpty())
            problems << problem;
    }
    // A Filename changed alone may now be the FeedFile already set.
    const QString feed = valueAfter(setting::FeedFile, changes, tSettings);
    const bool feedChanged = std::any_of(changes.cbegin(), changes.cend(), [](const SettingChange &change) {
        return QStringView(change.field).compare(setting::FeedFile, Qt::CaseInsensitive) == 0;
    });
    // Checks the existing FeedFile again against a new Filename, but only when FeedFile is not
    // itself among the changes and nothing else was refused, so no problem is reported twice.
    if (!feedChanged && problems.isEmpty()) {
        if (const QString problem = feedNameProblem(feed, valueAfter(setting::Filename, changes, tSettings));
            !problem.isEmpty())
            problems << problem;
    }
    return problems;
}

void applySettingChanges(const QList<SettingChange> &changes, DataTable &tSettings)
{
    // Starts editing only when it is not already under way, and every change goes into the single
    // post at the end.
    if (!tSettings.isEditing())
        tSettings.edit();
    for (const SettingChange &change : changes) {
        const SettingField *field = fields::findSetting(change.field);
        if (!field)
            throw Error(QStringLiteral("%1: there is no such setting").arg(change.field));
        // A value readYesNo cannot read is written as false here.
        if (field->kind == FieldKind::YesNo)
            tSettings.setYesNo(field->name, readYesNo(change.value).value_or(false));
        else
            tSettings.setText(field->name, change.value);
    }
    tSettings.post();
}

} // namespace wf
