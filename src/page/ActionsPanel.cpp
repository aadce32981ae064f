/*
 * Builds six fixed-size round buttons from a static table and a large bold title label, and places
 * them on every resize. The buttons sit on an ellipse around the panel's centre, with the title
 * centred inside it. button(name) looks buttons up by object name.
 */
#include "page/ActionsPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QtMath>

namespace wf {

namespace {

// Each button's width and height. Half of it, 52 px, is the stylesheet's corner radius, which
// turns the square into a circle.
constexpr int kButtonSize = 104;

} // namespace

const QList<ActionsPanel::Action> &ActionsPanel::actions()
{
    // Built on the first call only. Its order gives each button's index for button(int) and its
    // place on the ellipse.
    static const QList<Action> list = {
        {"btnGLogon", "1. Log On", "Log onto the FTP server"},
        {"btnGTransfer", "2. Get File", "Download the web page from the server"},
        {"btnChangeFile", "3. Change File", "Add the links to the web page"},
        {"btnSTransfer", "4. Send File", "Upload changed file to FTP Server"},
        {"btnGLogoff", "5. Log Off", "Log off FTP server"},
        {"btnTest", "6. Test", "Open Web page"},
    };
    return list;
}

ActionsPanel::ActionsPanel(QWidget *parent) : QWidget(parent), m_title(new QLabel(QStringLiteral("Wrenfold"), this))
{
    QFont titleFont = m_title->font();
    titleFont.setPointSize(22);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    for (const Action &a : actions()) {
        auto *button = new QPushButton(QString::fromLatin1(a.caption), this);
        button->setObjectName(QString::fromLatin1(a.name));
        button->setToolTip(QString::fromLatin1(a.hint));
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { border-radius: %1px; border: 2px solid #6b7f99; background: qradialgradient(cx:0.4, cy:0.35, "
            "radius:0.8, fx:0.4, fy:0.35, stop:0 #ffffff, stop:1 #b9c9de); font-weight: bold; }"
            "QPushButton:hover { border-color: #2d5aa0; }"
            "QPushButton:pressed { background: #9fb4d1; }")
                                  .arg(kButtonSize / 2));
        m_buttons.append(button);
    }
    // For example, 392 × 352 px at 104 px buttons, so the ring of buttons has room around the
    // title.
    setMinimumSize(3 * kButtonSize + 80, 3 * kButtonSize + 40);
}

QPushButton *ActionsPanel::button(const QString &name) const
{
    for (QPushButton *b : m_buttons) {
        if (b->objectName() == name)
            return b;
    }
    // Returns nullptr when no button carries that name.
    return nullptr;
}

void ActionsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The buttons stand on an ellipse around the title, clockwise from the
    // top left: 1 top left, 2 top right, 3 right, 4 bottom right, 5 bottom
    // left, 6 left.
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Keeps each button's centre half a button plus 8 px inside the edge. The clamp to 0 puts
    // every button at the centre on a very small panel.
    const double rx = std::max(0.0, width() / 2.0 - kButtonSize / 2.0 - 8);
    const double ry = std::max(0.0, height() / 2.0 - kButtonSize / 2.0 - 8);
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The y axis points down. So i = 0 gives -120°, up and left; i = 2 gives 0°, right; i = 5
        // gives 180°, left.
        const double angle = qDegreesToRadians(-120.0 + 60.0 * i);
        const QPointF at = centre + QPointF(rx * std::cos(angle), ry * std::sin(angle));
        m_buttons.at(i)->move(qRound(at.x() - kButtonSize / 2.0), qRound(at.y() - kButtonSize / 2.0));
    }
    const QSize title = m_title->sizeHint();
    m_title->setGeometry(QRect(QPoint(0, 0), title).translated((centre - QPointF(title.width(), title.height()) / 2).toPoint()));
}

} // namespace wf
