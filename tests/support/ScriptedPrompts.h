#pragma once

#include "base/UserPrompts.h"
#include "net/PeerIdentity.h"

#include <QList>
#include <QTest>

#include <functional>

// A UserPrompts for tests: every prompt a command shows must have been
// scripted beforehand, in order, with its answer. An unexpected prompt fails
// the test; verifyAllUsed() fails it when a scripted answer was never asked for.
class ScriptedPrompts : public wf::UserPrompts
{
public:
    struct Prompt
    {
        QString kind; // "message", "open", "open files", "save", "folder", "new setup", "trust", "choice",
                      // "confirm rows", "print"
        wf::MessageIcon icon = wf::MessageIcon::Information;
        QString text;
        wf::MessageButtons buttons = wf::MessageButtons::Ok;
        // The message's default button, the one Enter would press.
        wf::Answer defaultAnswer = wf::Answer::Ok;
        wf::FileDialogOptions options;
        wf::RowChoice choice;
    };

    // Expects a message box with exactly this icon and text, answered with `answer`.
    void expectMessage(wf::MessageIcon icon, const QString &text, wf::Answer answer = wf::Answer::Ok)
    {
        Step step = makeStep(QStringLiteral("message"));
        step.icon = icon;
        step.text = text;
        step.answer = answer;
        m_script.append(step);
    }
    // Expects a message box of any text with this icon (for texts from the system).
    void expectAnyMessage(wf::MessageIcon icon, wf::Answer answer = wf::Answer::Ok)
    {
        Step step = makeStep(QStringLiteral("message"));
        step.icon = icon;
        step.answer = answer;
        step.anyText = true;
        m_script.append(step);
    }
    // Expects an open, a save or a folder dialog, answered with `chosen` (empty: cancelled).
    void expectOpen(const QString &chosen) { m_script.append(makeStep(QStringLiteral("open"), chosen)); }
    void expectSave(const QString &chosen) { m_script.append(makeStep(QStringLiteral("save"), chosen)); }
    void expectFolder(const QString &chosen) { m_script.append(makeStep(QStringLiteral("folder"), chosen)); }
    // Expects the open dialog for several files, answered with `chosen` (none: cancelled).
    void expectOpenFiles(const QStringList &chosen)
    {
        Step step = makeStep(QStringLiteral("open files"));
        step.files = chosen;
        m_script.append(step);
    }
    // Expects the new-setup dialog, in which the names are typed and OK pressed
    // one after the other; the dialog is cancelled after the last one unless a
    // name was accepted before.
    void expectNewSetupName(const QStringList &typed)
    {
        Step step = makeStep(QStringLiteral("new setup"));
        step.typed = typed;
        m_script.append(step);
    }

    // Expects a list to choose from, answered with the row `chosen` (-1: cancelled).
    void expectChoice(int chosen)
    {
        Step step = makeStep(QStringLiteral("choice"));
        step.row = chosen;
        m_script.append(step);
    }

    // Expects rows to confirm: `edit` changes them as the user would (it may
    // be empty), then OK is pressed, or Cancel when `accept` is false.
    void expectConfirmRows(bool accept, std::function<void(QList<QStringList> &rows)> edit = {})
    {
        Step step = makeStep(QStringLiteral("confirm rows"));
        step.accept = accept;
        step.edit = std::move(edit);
        m_script.append(step);
    }

    // Expects the question before a log-on over plain FTP, with exactly
    // this text, answered with `answer`.
    void expectPlainFtp(const QString &question, wf::PlainFtpAnswer answer)
    {
        Step step = makeStep(QStringLiteral("plainftp"));
        step.text = question;
        step.plainFtp = answer;
        m_script.append(step);
    }

    // Expects the trust question about a server, answered with `answer`.
    void expectTrust(wf::TrustAnswer answer)
    {
        Step step = makeStep(QStringLiteral("trust"));
        step.trust = answer;
        m_script.append(step);
    }

    // Expects the print dialog, answered with Cancel: the fake has no printer.
    // What it was to print is kept in printedLines and printedAt.
    void expectPrint() { m_script.append(makeStep(QStringLiteral("print"))); }

    // Everything shown so far, in order.
    const QList<Prompt> &shown() const { return m_shown; }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const Prompt &p : m_shown)
            texts << p.text;
        return texts;
    }
    QStringList openedUrls;
    // What openUrl() answers: whether a handler took the address.
    bool openUrlSucceeds = true;
    int busyCount = 0;
    // The lines and the time the last print dialog was shown for.
    QStringList printedLines;
    QDateTime printedAt;
    // The servers the trust question was asked about, in order.
    QList<wf::PeerIdentity> trustAsked;

    bool verifyAllUsed()
    {
        if (m_next == m_script.size())
            return true;
        QTest::qFail(qPrintable(QStringLiteral("scripted prompt never shown: %1 \"%2\"")
                                    .arg(m_script.at(m_next).kind, m_script.at(m_next).text)),
                     __FILE__, __LINE__);
        return false;
    }

    using wf::UserPrompts::message;
    wf::Answer message(wf::MessageIcon icon, const QString &text, wf::MessageButtons buttons,
                       wf::Answer defaultAnswer) override
    {
        m_shown.append({QStringLiteral("message"), icon, text, buttons, defaultAnswer, {}, {}});
        const Step *step = take(QStringLiteral("message"), text);
        if (!step)
            return buttons == wf::MessageButtons::YesNo ? wf::Answer::No : wf::Answer::Cancel;
        if (step->icon != icon)
            QTest::qFail(qPrintable(QStringLiteral("prompt \"%1\" shown with another icon").arg(text)), __FILE__,
                         __LINE__);
        return step->answer;
    }
    QString openFileName(const wf::FileDialogOptions &options) override
    {
        return fileDialog(QStringLiteral("open"), options);
    }
    QString saveFileName(const wf::FileDialogOptions &options) override
    {
        return fileDialog(QStringLiteral("save"), options);
    }
    QString folderName(const wf::FileDialogOptions &options) override
    {
        return fileDialog(QStringLiteral("folder"), options);
    }
    QString askNewSetupName(const std::function<bool(const QString &)> &accept) override
    {
        Prompt p;
        p.kind = QStringLiteral("new setup");
        m_shown.append(p);
        const Step *step = take(p.kind, QString());
        if (!step)
            return QString();
        const QStringList typed = step->typed;
        for (const QString &name : typed) {
            if (accept(name))
                return name;
        }
        return QString();
    }
    int chooseRow(const wf::RowChoice &choice) override
    {
        Prompt p;
        p.kind = QStringLiteral("choice");
        p.text = choice.text;
        p.choice = choice;
        m_shown.append(p);
        const Step *step = take(p.kind, QString());
        return step ? step->row : -1;
    }
    bool confirmRows(wf::RowChoice &choice) override
    {
        Prompt p;
        p.kind = QStringLiteral("confirm rows");
        p.text = choice.text;
        p.choice = choice;
        m_shown.append(p);
        const Step *step = take(p.kind, QString());
        if (!step || !step->accept)
            return false;
        if (step->edit)
            step->edit(choice.rows);
        return true;
    }
    QStringList openFileNames(const wf::FileDialogOptions &options) override
    {
        Prompt p;
        p.kind = QStringLiteral("open files");
        p.options = options;
        m_shown.append(p);
        const Step *step = take(p.kind, QString());
        return step ? step->files : QStringList();
    }
    bool printLog(const QStringList &lines, const QDateTime &now) override
    {
        Prompt p;
        p.kind = QStringLiteral("print");
        m_shown.append(p);
        printedLines = lines;
        printedAt = now;
        take(p.kind, QString());
        return false;
    }
    void setBusy(bool busy) override { busyCount += busy ? 1 : -1; }
    bool openUrl(const QString &address) override
    {
        openedUrls << address;
        return openUrlSucceeds;
    }
    wf::PlainFtpAnswer confirmPlainFtp(const QString &question) override
    {
        Prompt p;
        p.kind = QStringLiteral("plainftp");
        p.text = question;
        m_shown.append(p);
        const Step *step = take(p.kind, p.text);
        return step ? step->plainFtp : wf::PlainFtpAnswer::Cancel;
    }

    wf::TrustAnswer askTrust(const wf::PeerIdentity &peer) override
    {
        Prompt p;
        p.kind = QStringLiteral("trust");
        p.text = peer.description();
        m_shown.append(p);
        trustAsked.append(peer);
        const Step *step = take(p.kind, p.text);
        return step ? step->trust : wf::TrustAnswer::Cancel;
    }

private:
    struct Step
    {
        QString kind;
        wf::MessageIcon icon = wf::MessageIcon::Information;
        QString text;
        wf::Answer answer = wf::Answer::Ok;
        QString chosen;
        bool anyText = false;
        QStringList typed;
        int row = -1;
        QStringList files;
        bool accept = false;
        std::function<void(QList<QStringList> &)> edit;
        wf::TrustAnswer trust = wf::TrustAnswer::Cancel;
        wf::PlainFtpAnswer plainFtp = wf::PlainFtpAnswer::Cancel;
    };

    static Step makeStep(const QString &kind, const QString &chosen = QString())
    {
        Step step;
        step.kind = kind;
        step.chosen = chosen;
        return step;
    }

    const Step *take(const QString &kind, const QString &text)
    {
        if (m_next >= m_script.size()) {
            QTest::qFail(qPrintable(QStringLiteral("unexpected %1 prompt: \"%2\"").arg(kind, text)), __FILE__,
                         __LINE__);
            return nullptr;
        }
        const Step &step = m_script.at(m_next++);
        if (step.kind != kind ||
            (!step.anyText && (kind == QLatin1String("message") || kind == QLatin1String("plainftp")) &&
             step.text != text)) {
            QTest::qFail(
                qPrintable(QStringLiteral("expected %1 \"%2\", got %3 \"%4\"").arg(step.kind, step.text, kind, text)),
                __FILE__, __LINE__);
            return nullptr;
        }
        return &step;
    }

    QString fileDialog(const QString &kind, const wf::FileDialogOptions &options)
    {
        Prompt p;
        p.kind = kind;
        p.options = options;
        m_shown.append(p);
        const Step *step = take(kind, QString());
        return step ? step->chosen : QString();
    }

    QList<Step> m_script;
    QList<Prompt> m_shown;
    int m_next = 0;
};
