#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace wf {

class PageEditor;
class Session;

// The Actions tab: six large round buttons, numbered in the order of a
// working session and laid out clockwise in that order around the name
// "Wrenfold" in large letters, with the check box "Verify after sending"
// under the name. The buttons are as large as their widest caption needs,
// so that it stands clear of the rim. Each button runs its Session command
// (the table of actions() names it), any failure shown in the error box;
// Change File then shows the page in the File View, its changes marked. The
// check box is bound to the Session's choice.
class ActionsPanel : public QWidget
{
    Q_OBJECT

public:
    // The Session must outlive the panel. `fileView` gives the File View
    // editor, made first when it is not yet; Change File shows the page in it.
    ActionsPanel(Session &session, std::function<PageEditor &()> fileView, QWidget *parent = nullptr);

    struct Action
    {
        const char *name; // the button's object name, btnGLogon and so on
        const char *caption;
        const char *hint;
        void (ActionsPanel::*click)();
        // The button is greyed while the page's FTP client is not logged on.
        bool needsLogOn;
    };
    // The six buttons in their clockwise order.
    static const QList<Action> &actions();

    QPushButton *button(int index) const { return m_buttons.at(index); }
    QPushButton *button(const QString &name) const;
    QCheckBox *cbVerifyAfterSending() const { return m_verify; }

    void logOnClicked();
    void getFileClicked();
    void changeFileClicked();
    void sendFileClicked();
    void logOffClicked();
    void testClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void run(const std::function<void()> &command);
    // As run(), for a command that needs the log-on: its "Not logged on"
    // failure names Log On as the next step.
    void runAfterLogOn(const std::function<void()> &command);
    void applyLoggedOn(bool loggedOn);

    Session &m_session;
    std::function<PageEditor &()> m_fileView;
    int m_buttonSize; // the buttons' diameter, wide enough for every caption
    QList<QPushButton *> m_buttons;
    QLabel *m_title;
    QCheckBox *m_verify;
};

} // namespace wf
