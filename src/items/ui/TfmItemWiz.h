#pragma once

#include "items/ItemWizard.h"

#include <QWizard>

namespace wf {

class DataTable;
class ItemWizPage;
class UserPrompts;

// The item wizard (fmItemWiz, "Item Wizard"): a 640 by 526 dialog, centred
// on the screen, in which one item of tFiles is entered or changed. Its one
// page (Firstpage) sits above a separating line and the button bar
// "< &Back" (always disabled), "&Finish" (the default button, enabled while
// the Title is not empty) and "Cancel" (also Esc). Finish stores the item
// and closes; Cancel, Esc and the close box close without storing.
//
// A wizard serves one opening: ShowItemWizard creates one, shows it modally
// and destroys it. Tests may instead show one without a modal loop and press
// its buttons.
class TfmItemWiz : public QWizard
{
    Q_OBJECT

public:
    // `tFiles` and `prompts` must outlive the wizard. `checksumOnBrowse`:
    // see ItemWizard::checksumOnBrowse().
    TfmItemWiz(bool editing, DataTable &tFiles, const QString &startFolder, UserPrompts &prompts,
               QWidget *parent = nullptr, bool checksumOnBrowse = false);
    ~TfmItemWiz() override;

    ItemWizPage *firstpage() const { return m_firstpage; }

    void setVisible(bool visible) override;
    void accept() override;

private:
    void FormShow();
    void ItemWizCompleted();

    ItemWizard m_itemWizard;
    UserPrompts &m_prompts;
    ItemWizPage *m_firstpage;
};

// Opens the item wizard modally on a new item (`editing` false) or on the
// current item of `tFiles`, with the file browser starting in `startFolder`;
// returns the dialog's result once it has closed and been destroyed.
int ShowItemWizard(bool editing, DataTable &tFiles, const QString &startFolder, UserPrompts &prompts,
                   QWidget *parent = nullptr, bool checksumOnBrowse = false);

} // namespace wf
