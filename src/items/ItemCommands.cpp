#include "items/ItemCommands.h"

#include "app/Session.h"
#include "model/DataTable.h"
#include "model/SetupDefaults.h"

namespace wf {

ItemCommands::ItemCommands(Session &session, ShowItemWizard showItemWizard)
    : m_session(session), m_showItemWizard(std::move(showItemWizard))
{
}

void ItemCommands::openWizard(bool editing)
{
    PostPendingEdits(m_session.tSettings(), m_session.tFiles());
    const QString startFolder = m_session.tSettings().text(u"LocalFileDirectory");
    m_showItemWizard(editing, m_session.tFiles(), startFolder);
}

void ItemCommands::newItem()
{
    openWizard(false);
}

void ItemCommands::editItem()
{
    openWizard(true);
}

void ItemCommands::deleteItem()
{
    const Answer answer = m_session.prompts().message(
        MessageIcon::Question, QStringLiteral("Are you sure you wish to delete this item?"), MessageButtons::OkCancel);
    if (answer == Answer::Ok)
        m_session.tFiles().remove();
}

} // namespace wf
