/*
 * Connects a Session to the console. SessionPrinters sends its two trace logs to standard output
 * and the transfer and checksum progress to standard error. applyOptions turns switches into
 * Session choices. runEverySetup runs one command for each Setup file of a folder, each in a fresh
 * Session with its own printers and interrupt link, then prints one summary.
 */
#include "cli/CommandSession.h"

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "base/ControlText.h"
#include "base/FolderPaths.h"
#include "base/RegularFile.h"
#include "cli/ConsolePrompts.h"
#include "cli/InterruptSignals.h"
#include "command/FileHasher.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace wf {

SessionPrinters::SessionPrinters(Session &session)
    : m_trace(session.lTrace(), stdout), m_ftpTrace(session.lFTPTrace(), stdout), m_progress(stderr)
{
    m_progress.watch(session.ftpGet());
    m_progress.watch(session.ftpSend());
    m_progress.watch(session.hasher());
    // The progress line is cleared before each status line, so a log line never lands on top of
    // half-drawn progress text.
    m_trace.setBeforeWrite([this] { m_progress.clearLine(); });
    m_ftpTrace.setBeforeWrite([this] { m_progress.clearLine(); });
    // The line that says what the command waits for is the last one for as
    // long as it waits: it is shown at once.
    QObject::connect(&session, &Session::waiting, &session, [this] { flush(); });
}

void SessionPrinters::flush()
{
    m_trace.flush();
    m_ftpTrace.flush();
}

void applyOptions(Session &session, const CommandOptions &options)
{
    session.setVerifyAfterSending(options.has(Option::Verify));
    session.setSendEvenIfChanged(options.has(Option::Force));
    // --force sets two choices at once: sending even when the server copy changed, and replacing
    // changed items.
    session.setReplaceChangedItems(options.has(Option::Force));
    // Publish refuses to link to a file missing on the server unless told
    // what to do instead.
    const Session::MissingFiles missing = options.has(Option::UploadMissing) ? Session::MissingFiles::Upload
                                          : options.has(Option::Force)       ? Session::MissingFiles::PublishAnyway
                                                                             : Session::MissingFiles::Refuse;
    session.setMissingFiles(missing, QStringLiteral("--upload-missing uploads them first; --force publishes anyway"));
}

void cancelOnInterrupt(InterruptSignals &interrupts, Session &session)
{
    QObject::connect(&interrupts, &InterruptSignals::interrupted, &session, [&session] { session.cancel(); });
}

bool runEverySetup(const CommandDeclaration &command, const CommandOptions &options, const QString &folder, bool writes,
                   ConsolePrompts &prompts, InterruptSignals &interrupts)
{
    Q_ASSERT(command.runOnSetup);
    // Every entry named as a setup file, each with why it is not run: one
    // that is a link, a named pipe or a folder gets its summary line all the
    // same, so that it is not passed over unseen.
    QList<std::pair<QString, QString>> setups;
    // Folders, links and system entries are listed as well. This lets refuseNonRegular turn them
    // into a failed summary line rather than dropping them. The names come back sorted by name.
    const QStringList files = QDir(folder).entryList(
        {QStringLiteral("*.wfs")}, QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &file : files) {
        const QString name = QFileInfo(file).completeBaseName();
        // An entry whose base name is not a valid Setup name is skipped entirely and gets no
        // summary line.
        if (!setupNameProblem(name).isEmpty())
            continue;
        QString refusal;
        try {
            refuseNonRegular(QDir(folder).filePath(file));
        } catch (const Error &e) {
            refusal = e.message();
        }
        setups.append({name, refusal});
    }
    if (setups.isEmpty()) {
        prompts.message(MessageIcon::Error,
                        QStringLiteral("The folder %1 holds no Setup").arg(QDir::toNativeSeparators(folder)),
                        MessageButtons::Ok);
        return false;
    }
    QStringList summary;
    bool allWell = true;
    for (const auto &[name, refusal] : std::as_const(setups)) {
        if (!refusal.isEmpty()) {
            allWell = false;
            summary << escapedControls(name) + QStringLiteral(": failed: ") + escapedControls(refusal);
            continue;
        }
        // The header is flushed at once so that it stands before the status lines that this
        // Setup's Session prints.
        std::fprintf(stdout, "== %s\n", qPrintable(escapedControls(name)));
        std::fflush(stdout);
        // Each Setup gets its own Session, lock and printers, so one Setup's state and options
        // never reach the next. All of them are destroyed at the end of the iteration.
        Session session(folder, prompts);
        session.setLocking(writes);
        SessionPrinters printers(session);
        cancelOnInterrupt(interrupts, session);
        QString outcome;
        bool well = false;
        // A throw from startUpWith or applyOptions also lands in the catch, with `well` still
        // false.
        try {
            session.startUpWith(name);
            applyOptions(session, options);
            well = command.runOnSetup(session, options, outcome);
        } catch (const std::exception &e) {
            outcome = QStringLiteral("failed: ") + messageOf(e);
        }
        printers.flush();
        allWell = allWell && well;
        summary << escapedControls(name) + QStringLiteral(": ") + escapedControls(outcome);
        // Setups after the interrupted one get no summary line; the ones already run keep theirs.
        if (InterruptSignals::received())
            break;
    }
    // The summary is written in one piece after every Setup has run, so it follows all of their
    // status lines.
    const QByteArray text = (summary.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    std::fflush(stdout);
    return allWell;
}

} // namespace wf
