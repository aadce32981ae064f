#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace wf {

// The Actions tab: six large round buttons, numbered in the order of a
// working session and laid out clockwise in that order around the name
// "Wrenfold" in large letters, with the check box "Verify after sending"
// under the name. The buttons are as large as their widest caption needs,
// so that it stands clear of the rim. The panel only lays them out; the main window connects
// each button to its Session command and binds the check box.
class ActionsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ActionsPanel(QWidget *parent = nullptr);

    struct Action
    {
        const char *name; // the button's object name, btnGLogon and so on
        const char *caption;
        const char *hint;
    };
    // The six buttons in their clockwise order.
    static const QList<Action> &actions();

    QPushButton *button(int index) const { return m_buttons.at(index); }
    QPushButton *button(const QString &name) const;
    QCheckBox *cbVerifyAfterSending() const { return m_verify; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_buttonSize; // the buttons' diameter, wide enough for every caption
    QList<QPushButton *> m_buttons;
    QLabel *m_title;
    QCheckBox *m_verify;
};

} // namespace wf
