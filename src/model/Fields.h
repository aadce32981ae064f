#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace wf {

// The kinds of value a table field holds. Every field may also be without
// value (a null QVariant): a text then reads as empty, a yes/no as no.
enum class FieldKind { Text, YesNo, Integer };

struct FieldDef
{
    QString name;
    FieldKind kind;
    int width; // in characters, for Text fields; 0 otherwise
};

// The fields of the SettingsRecord (tSettings) and of an Item (tFiles), in
// their declared order. One table each, read by everyone who needs them.
const QList<FieldDef> &settingsFields();
const QList<FieldDef> &itemFields();

// Cuts a text to at most `width` characters. Characters are counted as
// Unicode code points, so a character outside the Basic Multilingual Plane
// is never split in half.
QString cutToWidth(const QString &text, int width);
// The same cut, as the length in UTF-16 units of what is kept.
qsizetype cutLength(QStringView text, int width);

} // namespace wf
