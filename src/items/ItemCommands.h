#pragma once

#include "command/CommandContext.h"

#include <QString>

#include <functional>

namespace wf {

class DataTable;

// The commands of the Items tab over the Setup in force: New, Edit (also a
// double-click on the grid) and Delete. Adding and changing an item is left
// to the item wizard, which the front end hands to New and Edit as
// `showItemWizard`; it is called with the editing flag, tFiles and the
// Setup's LocalFileDirectory, and its result is not used. Failures are thrown
// as wf::Error for the front end to show. The context's references must
// outlive the commands.
class ItemCommands
{
public:
    using ShowItemWizard = std::function<void(bool editing, DataTable &tFiles, const QString &startFolder)>;

    explicit ItemCommands(const CommandContext &context) : m_context(context) {}

    // Posts pending edits, then opens the wizard on a new item.
    void newItem(const ShowItemWizard &showItemWizard);
    // Posts pending edits, then opens the wizard on the current item (on no
    // item when the list is empty: Finish then adds one).
    void editItem(const ShowItemWizard &showItemWizard);
    // Asks "Are you sure you wish to delete this item?" (OK / Cancel) and on
    // OK deletes the current item; the next one (or the new last one) becomes
    // current. Posts nothing. On an empty list OK fails with
    // "tFiles: Cannot perform this operation on an empty dataset".
    void deleteItem();

private:
    void openWizard(bool editing, const ShowItemWizard &showItemWizard);

    CommandContext m_context;
};

} // namespace wf
