#pragma once

#include <QStringView>
#include <QWidget>

namespace wf {

class FieldBinder;

// The Settings tab: the panels "Web File Setup", "File / Link Setup" and
// "FTP Setup" with editors and check boxes bound to the SettingsRecord.
// The password editor shows each character as "*".
class SettingsTab : public QWidget
{
    Q_OBJECT

public:
    SettingsTab(FieldBinder &binder, QWidget *parent = nullptr);

    enum class Control { Editor, Password, CheckBox };
    struct Entry
    {
        const char *panel;
        const char *label;
        QStringView field;
        Control control;
        const char *hint; // empty when the control has none
    };
    // The controls of the tab, panel by panel, top to bottom.
    static const QList<Entry> &entries();
};

} // namespace wf
