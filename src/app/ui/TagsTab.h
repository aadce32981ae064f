#pragma once

#include <QWidget>

namespace wf {

class FieldBinder;

// The Tags tab: one row per item property, top to bottom in the order the
// list is generated (Pre, Section, Title, Version, Date, Notes, File/Link,
// Size, Checksum, Post), each with its Show check box and its "Start" and "End"
// editors (Pre and Post have only a start text), bound to the SettingsRecord;
// beside them the fixed "Common HTML Tags" reference panel.
class TagsTab : public QWidget
{
    Q_OBJECT

public:
    TagsTab(FieldBinder &binder, QWidget *parent = nullptr);

    struct TagRow
    {
        const char *label;
        const char *property; // the fields are property + "TagStart" / "TagEnd" / "TagShow"
        bool hasEnd;
    };
    static const QList<TagRow> &tagRows();

    struct ReferenceTag
    {
        const char *description;
        const char *start;
        const char *end;
    };
    static const QList<ReferenceTag> &commonHtmlTags();

private:
    QWidget *buildRows(FieldBinder &binder);
    QWidget *buildReference();
};

} // namespace wf
