#pragma once

#include "EventWait.h"
#include "ScriptedPrompts.h"
#include "ServerSession.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>

// What a run of wrenfold-cli did.
struct Run
{
    int exitCode = -1; // -1 when it did not end normally
    QString out;
    QString err;
    bool ended = false; // within the suite's bound
};

// Runs wrenfold-cli and waits for it to end, for as long as the suite waits
// for anything; one still running then is killed and reported as not ended.
// With `input`, that is its standard input, which then ends.
inline Run runCli(const QStringList &args, const std::optional<QByteArray> &input = std::nullopt)
{
    QProcess process;
    process.start(QStringLiteral(WF_CLI_PATH), args);
    if (input) {
        process.write(*input);
        process.closeWriteChannel();
    }
    Run run;
    run.ended = process.waitForFinished(kEventWaitMs);
    if (!run.ended) {
        process.kill();
        process.waitForFinished(kEventWaitMs);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Saves the default Setup in `folder`, replacing one saved before: logging
// on to `host` as the test servers' user, the address `url` when given, and
// one item, Alpha, for alpha.zip.
inline void saveSetupFor(const QString &folder, const QString &host, const QString &url = QString())
{
    ScriptedPrompts prompts;
    const std::unique_ptr<wf::Session> session = serverSession(folder, prompts, host);
    if (!url.isEmpty()) {
        session->tSettings().edit();
        session->tSettings().setText(u"URL", url);
        session->tSettings().post();
    }
    session->tFiles().clear();
    session->tFiles().insert();
    session->tFiles().setInteger(u"Order", 1);
    session->tFiles().setText(u"Title", "Alpha");
    session->tFiles().setText(u"FileName", "alpha.zip");
    session->tFiles().post();
    prompts.expectMessage(wf::MessageIcon::Warning, "Settings file \"WFDefault\" saved successfully.");
    session->saveSetup();
    QVERIFY(prompts.verifyAllUsed());
}
