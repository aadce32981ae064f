/*
 * Places the six round command buttons on an ellipse around a title and connects each button to a
 * Session command. actions() is the single table of buttons: its order sets each button's index in
 * m_buttons, its place on the ellipse and its log-on rule, so these three must stay in step.
 * Clicks go through run(), or through runAfterLogOn() for commands that need a log-on, which turns
 * a not-logged-on error into a hint. The verify check box and the session's setting follow each
 * other in both directions.
 */
#include "page/ui/ActionsPanel.h"

#include "app/Session.h"
#include "base/CommandErrors.h"
#include "page/LineDiff.h"
#include "page/ui/PageEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

// The smallest diameter of a round button, and the room kept between its
// caption and its rim.
constexpr int kButtonSize = 104;
// Added on each side of the caption.
constexpr int kCaptionPadding = 8;

// A diameter in which the widest of `captions`, one line in `font`, stands
// clear of the rim: the caption's corners must lie inside the circle.
int buttonDiameter(const QFont &font, const QList<ActionsPanel::Action> &captions)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const ActionsPanel::Action &a : captions)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(a.caption)));
    const double halfWidth = widest / 2.0 + kCaptionPadding;
    const double halfHeight = metrics.height() / 2.0;
    // Example: a widest caption of 80 px and a font height of 16 give halfWidth 48 and halfHeight
    // 8. Their hypot is 48.7, so the diameter is 98 and the 104 minimum is used.
    return std::max(kButtonSize, int(std::ceil(2 * std::hypot(halfWidth, halfHeight))));
}

} // namespace

const QList<ActionsPanel::Action> &ActionsPanel::actions()
{
    // Each entry holds the object name, caption, tooltip, slot, and whether the button needs a
    // log-on. Only Get File and Send File need one.
    static const QList<Action> list = {
        {"btnGLogon", "1. Log On", "Log onto the FTP server", &ActionsPanel::logOnClicked, false},
        {"btnGTransfer", "2. Get File", "Download the web page from the server", &ActionsPanel::getFileClicked, true},
        {"btnChangeFile", "3. Change File", "Add the links to the web page", &ActionsPanel::changeFileClicked, false},
        {"btnSTransfer", "4. Send File", "Upload changed file to FTP Server", &ActionsPanel::sendFileClicked, true},
        {"btnGLogoff", "5. Log Off", "Log off FTP server", &ActionsPanel::logOffClicked, false},
        {"btnTest", "6. Test", "Open Web page", &ActionsPanel::testClicked, false},
    };
    return list;
}

ActionsPanel::ActionsPanel(Session &session, std::function<PageEditor &()> fileView, QWidget *parent)
    : QWidget(parent), m_session(session), m_fileView(std::move(fileView)),
      m_title(new QLabel(QStringLiteral("Wrenfold"), this)),
      m_verify(new QCheckBox(QStringLiteral("Verify after sending"), this))
{
    m_verify->setObjectName(QStringLiteral("cbVerifyAfterSending"));
    m_verify->setToolTip(
        QStringLiteral("After Send File, fetch the page from its URL and check that it carries the new list"));
    QFont titleFont = m_title->font();
    titleFont.setPointSize(22);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    QFont captionFont = font();
    captionFont.setBold(true);
    // Measured in the bold font the style sheet draws with, so the diameter fits the caption as
    // drawn.
    m_buttonSize = buttonDiameter(captionFont, actions());
    for (const Action &a : actions()) {
        auto *button = new QPushButton(QString::fromLatin1(a.caption), this);
        button->setObjectName(QString::fromLatin1(a.name));
        button->setToolTip(QString::fromLatin1(a.hint));
        button->setFixedSize(m_buttonSize, m_buttonSize);
        connect(button, &QPushButton::clicked, this, a.click);
        // A border radius of half the fixed size turns each square button into a circle.
        button->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: %1px; border: 2px solid #6b7f99; background: "
                           "qradialgradient(cx:0.4, cy:0.35, "
                           "radius:0.8, fx:0.4, fy:0.35, stop:0 #ffffff, stop:1 #b9c9de); font-weight: bold; }"
                           "QPushButton:hover { border-color: #2d5aa0; }"
                           "QPushButton:pressed { background: #9fb4d1; }")
                .arg(m_buttonSize / 2));
        m_buttons.append(button);
    }
    // Applied once for the current state, then again on each change.
    applyLoggedOn(m_session.isLoggedOn());
    connect(&m_session, &Session::loggedOnChanged, this, &ActionsPanel::applyLoggedOn);
    // Example: 104 px buttons give at least 392 by 332 px, which keeps both ellipse radii in
    // resizeEvent positive.
    setMinimumSize(3 * m_buttonSize + 80, 3 * m_buttonSize + 20);

    m_verify->setChecked(m_session.verifyAfterSending());
    // setChecked with an unchanged state emits no toggled, so these two connections do not loop.
    connect(m_verify, &QCheckBox::toggled, &m_session, &Session::setVerifyAfterSending);
    connect(&m_session, &Session::verifyAfterSendingChanged, m_verify, &QCheckBox::setChecked);
}

void ActionsPanel::applyLoggedOn(bool loggedOn)
{
    // Index i of m_buttons matches index i of actions(), since both follow the table's order.
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        if (actions().at(i).needsLogOn)
            m_buttons.at(i)->setEnabled(loggedOn);
}

void ActionsPanel::run(const std::function<void()> &command)
{
    runCommand(m_session.prompts(), command);
}

void ActionsPanel::runAfterLogOn(const std::function<void()> &command)
{
    // The wrapper runs inside run(), so an error it rethrows reaches runCommand like any other
    // error.
    run([&] {
        try {
            command();
        } catch (const std::exception &e) {
            // The client's "Not logged on." keeps its words; the box adds
            // the button that helps.
            const QString message = messageOf(e);
            // Any other error, or this one while the session reports that it is logged on, is
            // rethrown unchanged.
            if (!message.startsWith(QLatin1String("Not logged on")) || m_session.isLoggedOn())
                throw;
            // Example: "Not logged on." becomes its box text, a blank line, and "Press 1. Log On
            // first."
            throw Error(errorBoxText(message) + QStringLiteral("\n\nPress 1. Log On first."));
        }
    });
}

void ActionsPanel::logOnClicked()
{
    run([this] { m_session.logOn(); });
}

void ActionsPanel::getFileClicked()
{
    runAfterLogOn([this] { m_session.getFile(); });
}

void ActionsPanel::changeFileClicked()
{
    run([this] {
        const std::optional<LineDiff> changes = m_session.changeFile();
        // No diff leaves the editor as it was; the editor is fetched only when there is something
        // to show.
        if (!changes)
            return;
        PageEditor &fileView = m_fileView();
        // The page text is set before the changes are marked, since the marks refer to the new
        // text.
        fileView.setPageText(m_session.pageText());
        fileView.markChanges(*changes);
    });
}

void ActionsPanel::sendFileClicked()
{
    runAfterLogOn([this] { m_session.sendFile(); });
}

void ActionsPanel::logOffClicked()
{
    run([this] { m_session.logOff(); });
}

void ActionsPanel::testClicked()
{
    run([this] { m_session.testPage(); });
}

QPushButton *ActionsPanel::button(const QString &name) const
{
    // Linear search by object name; an unknown name gives nullptr.
    for (QPushButton *b : m_buttons) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

void ActionsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons stand on an ellipse around the title, clockwise from the
    // top left: 1 top left, 2 top right, 3 right, 4 bottom right, 5 bottom
    // left, 6 left.
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The 8 px margin keeps each button inside the widget; the radius is clamped at 0 when the
    // widget is smaller than a button.
    const double rx = std::max(0.0, width() / 2.0 - m_buttonSize / 2.0 - 8);
    const double ry = std::max(0.0, height() / 2.0 - m_buttonSize / 2.0 - 8);
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Angles start at -120° and step by 60°; since y grows downward, -120° is top left and 0°
        // is right. Example: at 600 by 400 px with 104 px buttons, rx is 240 and ry is 140. Button
        // 3 then centres at (540, 200) and moves to (488, 148).
        const double angle = qDegreesToRadians(-120.0 + 60.0 * i);
        const QPointF at = centre + QPointF(rx * std::cos(angle), ry * std::sin(angle));
        m_buttons.at(i)->move(qRound(at.x() - m_buttonSize / 2.0), qRound(at.y() - m_buttonSize / 2.0));
    }
    const QSize title = m_title->sizeHint();
    // The title is centred on the same centre as the ellipse.
    m_title->setGeometry(
        QRect(QPoint(0, 0), title).translated((centre - QPointF(title.width(), title.height()) / 2).toPoint()));
    const QSize verify = m_verify->sizeHint();
    // The check box is centred horizontally, 6 px below the title's bottom edge.
    m_verify->setGeometry(QRect(QPoint(0, 0), verify)
                              .translated(qRound(centre.x() - verify.width() / 2.0), m_title->geometry().bottom() + 6));
}

} // namespace wf
