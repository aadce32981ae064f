#pragma once

#include <QDialog>

namespace wf {

// The about box, "About Wrenfold": the program's icon, its name, the
// version line "Version 1.01  -  13/6/2005" and below it, on a line of its
// own, the version of this build ("Build version 1.1.0"), with an OK button.
// The box takes the size its texts need, so each line stays on one line at
// any font size.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    // `icon` is shown at the left; nothing when it is null.
    explicit AboutBox(const QIcon &icon, QWidget *parent = nullptr);
};

} // namespace wf
