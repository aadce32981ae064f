/*
 * Builds the about dialog from fixed texts, the given icon and the build's version. A picture
 * column stands at the left, three stacked labels beside it and an OK button below, all laid out
 * once in the constructor.
 */
#include "app/ui/AboutBox.h"

#include "app/ProgramVersion.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace wf {

AboutBox::AboutBox(const QIcon &icon, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About Wrenfold"));

    auto *picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    // A null icon yields an empty pixmap; hiding the label also drops its column from the layout.
    picture->setVisible(!icon.isNull());
    auto *name = new QLabel(QStringLiteral("Wrenfold"), this);
    name->setObjectName(QStringLiteral("lblProductName"));
    QFont large = name->font();
    // The name is shown at one and a half times the dialog's normal point size, in bold.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    name->setFont(large);
    auto *version = new QLabel(QStringLiteral("Version 1.01  -  13/6/2005"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    // The version of this build, as the package and --version name it.
    auto *build = new QLabel(QStringLiteral("Build version %1").arg(programVersion()), this);
    build->setObjectName(QStringLiteral("lblBuildVersion"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addWidget(build);
    // The stretch keeps the three lines together at the top when the picture is taller than they
    // are.
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(picture);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The box is as large as its contents, and no larger or smaller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace wf
