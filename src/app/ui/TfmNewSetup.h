#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace wf {

// The new-setup dialog: asks for the name of a new Setup. Created once and
// shown modally by each New. Cancel is both the default and the cancel
// button, so Enter and Escape both cancel; OK hands the typed name to the
// check it was given and closes only when the check accepts it.
class TfmNewSetup : public QDialog
{
    Q_OBJECT

public:
    explicit TfmNewSetup(QWidget *parent = nullptr);

    // Shows the dialog with an empty name box; returns the accepted name, or
    // an empty name when cancelled.
    QString ask(const std::function<bool(const QString &)> &accept);

    // Prepares the dialog for showing, with `accept` as the check behind OK
    // (ask() does this, then runs it modally). The accepted name afterwards.
    void prepare(const std::function<bool(const QString &)> &accept);
    const QString &acceptedName() const { return m_name; }

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QPushButton *btnOK() const { return m_okButton; }
    QPushButton *btnCancel() const { return m_cancelButton; }

private:
    void FormShow();
    void okClicked();

    QLineEdit *m_nameEdit;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    std::function<bool(const QString &)> m_accept;
    QString m_name;
};

} // namespace wf
