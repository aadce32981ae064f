/*
 * Runs Publish on a PageTransfer: Get File, the plan's afterFetch, Change File, then Send File. It
 * writes status lines to the session log and fills Progress as it goes. A declined change or send
 * becomes an Error carrying the Plan's text. On any throw, the client is logged off before the
 * original exception goes on.
 */
#include "page/PublishSteps.h"

#include "base/Error.h"
#include "command/FtpCommands.h"
#include "log/SessionLog.h"
#include "page/PageMerge.h"
#include "page/PageTransfer.h"

namespace wf {

std::optional<LineDiff> PublishSteps::changeFile()
{
    std::optional<MergedPage> merged = m_page.changeFile();
    if (!merged)
        return std::nullopt;
    m_trace.addStatusLine(QStringLiteral("INFO: Change File: ") + merged->changes.summary());
    return std::move(merged->changes);
}

void PublishSteps::fetchChangeSend(const Plan &plan, Progress &progress)
{
    const auto step = [&plan](const char *name) {
        if (plan.stepStarted)
            plan.stepStarted(QString::fromLatin1(name));
    };
    try {
        step("Get File");
        m_page.getFile();
        if (plan.afterFetch)
            plan.afterFetch();
        step("Change File");
        std::optional<LineDiff> changes = changeFile();
        if (!changes)
            throw Error(plan.notChanged);
        progress.changes = std::move(*changes);
        // With no line changed, the served page already carries the list, so it counts as live
        // without being sent.
        if (plan.onlyWhenChanged && progress.changes.isEmpty()) {
            m_trace.addStatusLine(QStringLiteral("The page on the server carries the list already: not sent"));
            progress.live = true;
            return;
        }
        step("Send File");
        progress.live = m_page.sendFile(&progress.sent);
        // progress.sent is set even when sendFile returns false. An empty notSent leaves a
        // declined send as no failure.
        if (!progress.sent && !progress.live && !plan.notSent.isEmpty())
            throw Error(plan.notSent);
    } catch (...) {
        // catch (...) logs off after any kind of exception, and the bare throw passes the original
        // one on unchanged.
        logOffAfterFailure(m_trace, [this] { m_page.logOff(); });
        throw;
    }
}

} // namespace wf
