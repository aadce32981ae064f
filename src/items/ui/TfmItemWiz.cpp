#include "items/ui/TfmItemWiz.h"

#include "base/CommandErrors.h"
#include "items/ui/ItemWizPage.h"

#include <QGuiApplication>
#include <QScreen>

namespace wf {

TfmItemWiz::TfmItemWiz(bool editing, DataTable &tFiles, const QString &startFolder, UserPrompts &prompts,
                       QWidget *parent, bool checksumOnBrowse)
    : QWizard(parent), m_itemWizard(tFiles, editing, startFolder), m_prompts(prompts),
      m_firstpage(new ItemWizPage(m_itemWizard, prompts, this))
{
    m_itemWizard.setChecksumOnBrowse(checksumOnBrowse);
    setObjectName(QStringLiteral("fmItemWiz"));
    setWindowTitle(QStringLiteral("Item Wizard"));
    setModal(true);
    // The same button bar on every platform: Back, Finish and Cancel, with
    // the separating line above them.
    setWizardStyle(QWizard::ClassicStyle);
    setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton});
    setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    addPage(m_firstpage);

    resize(640, 526);
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

TfmItemWiz::~TfmItemWiz() = default;

void TfmItemWiz::setVisible(bool visible)
{
    if (visible && !isVisible())
        FormShow();
    QWizard::setVisible(visible);
}

void TfmItemWiz::FormShow()
{
    // Showing the wizard makes the page current and enters it; the marks
    // are cleared first, so that the page is filled afresh.
    m_itemWizard.clearPageMarks();
}

void TfmItemWiz::accept()
{
    ItemWizCompleted();
}

void TfmItemWiz::ItemWizCompleted()
{
    if (runCommand(m_prompts, [this] { m_itemWizard.store(m_firstpage->values()); }))
        QWizard::accept();
}

int ShowItemWizard(bool editing, DataTable &tFiles, const QString &startFolder, UserPrompts &prompts, QWidget *parent,
                   bool checksumOnBrowse)
{
    TfmItemWiz wizard(editing, tFiles, startFolder, prompts, parent, checksumOnBrowse);
    return wizard.exec();
}

} // namespace wf
