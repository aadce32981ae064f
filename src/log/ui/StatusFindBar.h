#pragma once

#include <QWidget>

class QLineEdit;

namespace wf {

// The small bar in which a status list is searched: a text box, "previous"
// and "next" buttons and a close button. Enter looks for the next line,
// Shift+Enter for the previous one, Esc closes the bar. The bar only asks;
// the list finds and shows (see StatusList).
class StatusFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit StatusFindBar(QWidget *parent = nullptr);

    QString text() const;
    // Shows the bar with its text selected and the focus in it.
    void open();
    // Marks the text box as finding nothing, or as finding.
    void setFound(bool found);

signals:
    void findNext();
    void findPrevious();
    void textChanged(const QString &text);
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_text;
};

} // namespace wf
