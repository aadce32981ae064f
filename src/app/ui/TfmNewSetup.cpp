/*
 * Builds a modal dialog that asks for a setup name, with a fixed ".wfs" label beside the edit box.
 * prepare() stores the caller's check, clears the previous result and the box, and centres the
 * dialog on its parent. ask() then runs the dialog modally, drops the check and returns the name.
 * OK passes the typed text to the check and closes only when it returns true. Cancel rejects,
 * leaving the name empty.
 */
#include "app/ui/TfmNewSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace wf {

TfmNewSetup::TfmNewSetup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_nameEdit(new QLineEdit(this)),
      m_okButton(new QPushButton(QStringLiteral("OK"), this)),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("New"));
    setModal(true);
    m_nameEdit->setObjectName(QStringLiteral("edtNew"));
    m_okButton->setObjectName(QStringLiteral("btnOK"));
    m_okButton->setAutoDefault(false);
    m_cancelButton->setDefault(true);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogNewFolder).pixmap(32, 32));
    auto *text = new QLabel(QStringLiteral("Please enter a name for the new setup. e.g. MyWeb"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto *name = new QHBoxLayout;
    name->addWidget(m_nameEdit, 1);
    name->addWidget(new QLabel(QStringLiteral(".wfs"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(name);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, &TfmNewSetup::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmNewSetup::prepare(const std::function<bool(const QString &)> &accept)
{
    m_accept = accept;
    // Cleared so that a cancelled run after an accepted one returns an empty name rather than the
    // earlier one.
    m_name.clear();
    FormShow();
    if (parentWidget()) {
        // Sized first so that rect() holds the laid-out size used to line up the two centres.
        adjustSize();
        move(parentWidget()->geometry().center() - rect().center());
    }
}

QString TfmNewSetup::ask(const std::function<bool(const QString &)> &accept)
{
    prepare(accept);
    exec();
    // The check is dropped so that neither it nor anything it captured outlives the modal run.
    m_accept = nullptr;
    return m_name;
}

void TfmNewSetup::FormShow()
{
    m_nameEdit->clear();
    m_nameEdit->setFocus();
}

void TfmNewSetup::okClicked()
{
    const QString typed = m_nameEdit->text();
    // With no check set, OK does nothing. On a rejected name the dialog stays open with the text
    // kept for correction.
    if (m_accept && m_accept(typed)) {
        m_name = typed;
        accept();
    }
}

} // namespace wf
