#include "items/ItemCommands.h"

#include "base/UserPrompts.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"

namespace wf {

void ItemCommands::openWizard(bool editing, const ShowItemWizard &showItemWizard)
{
    PostPendingEdits(m_context.tSettings, m_context.tFiles);
    const QString startFolder = m_context.tSettings.text(setting::LocalFileDirectory);
    showItemWizard(editing, m_context.tFiles, startFolder);
}

void ItemCommands::newItem(const ShowItemWizard &showItemWizard)
{
    openWizard(false, showItemWizard);
}

void ItemCommands::editItem(const ShowItemWizard &showItemWizard)
{
    openWizard(true, showItemWizard);
}

void ItemCommands::deleteItem()
{
    const Answer answer = m_context.prompts.message(
        MessageIcon::Question, QStringLiteral("Are you sure you wish to delete this item?"), MessageButtons::OkCancel);
    if (answer == Answer::Ok)
        m_context.tFiles.remove();
}

} // namespace wf
