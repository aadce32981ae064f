#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace wf {

// The Actions tab: six large round buttons, numbered in the order of a
// working session and laid out clockwise in that order around the name
// "Wrenfold" in large letters. The panel only lays them out; the main window
// connects each button to its Session command.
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPushButton *> m_buttons;
    QLabel *m_title;
};

} // namespace wf
