#pragma once

#include "page/LineDiff.h"

#include <QString>

#include <functional>
#include <optional>

namespace wf {

class PageTransfer;
class SessionLog;

// The steps of Publish on the page's client, in the one copy that every
// command publishing the page runs: Publish (the window's File menu,
// wrenfold-cli publish and publish --all, all through Session::publish())
// and a release (app/Release), which puts its items in the list between the
// fetch and the merge. Log On and the Log Off after steps that went well
// are the caller's (PageTransfer::logOn(), PageTransfer::logOff()): a
// failed Log On means something else to each of them.
class PublishSteps
{
public:
    // What one run of the steps does beyond Get File, Change File and Send
    // File.
    struct Plan
    {
        // Runs between Get File and Change File; may throw like a step.
        std::function<void()> afterFetch;
        // A page that carries the list already (Change File changed no line)
        // is not sent again; a status line says so.
        bool onlyWhenChanged = false;
        // The failure thrown when the user chose not to change the page.
        QString notChanged;
        // Called as each of Get File, Change File and Send File begins, with
        // the step's name; may be empty.
        std::function<void(const QString &step)> stepStarted;
        // The failure thrown when the page was neither sent nor live (the
        // user chose not to send it); empty: that is no failure, and
        // Progress::live tells it.
        QString notSent;
    };

    // How far a run came. Filled in as the steps go, so that it also tells
    // after a failure what was done by then.
    struct Progress
    {
        LineDiff changes;  // what Change File changed
        bool sent = false; // the page on the server was replaced, also when a later step failed
        bool live = false; // sent (and verified when asked), or carrying the list already
    };

    // The references must outlive the PublishSteps; used on the thread that
    // runs the commands.
    PublishSteps(PageTransfer &page, SessionLog &lTrace) : m_page(page), m_trace(lTrace) {}

    // Change File, then its summary line "INFO: Change File: n lines added,
    // m removed" in lTrace. Nothing, and no summary, when the user chose not to change the
    // page (see PageTransfer::changeFile()).
    std::optional<LineDiff> changeFile();

    // Get File, Change File with its summary line, and Send File, on the
    // page's client, which is logged on. A step that fails throws; the
    // client is then logged off all the same, and that failure stays the one
    // thrown (see logOffAfterFailure()). `progress` says how far it came.
    void fetchChangeSend(const Plan &plan, Progress &progress);

private:
    PageTransfer &m_page;
    SessionLog &m_trace;
};

} // namespace wf
