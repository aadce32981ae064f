#pragma once

#include <QWidget>

namespace wf {

class FieldBinder;

// The Tags tab: one row per tag trio (fields::tagTrios()), top to bottom in
// the order the list is generated, each with its Show check box and its
// "Start" and "End" editors (Pre and Post have only a start text), bound to
// the SettingsRecord; beside them the fixed "Common HTML Tags" reference
// panel.
class TagsTab : public QWidget
{
    Q_OBJECT

public:
    TagsTab(FieldBinder &binder, QWidget *parent = nullptr);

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
