#include "items/ui/MarkupViewer.h"

#include "items/PreviewMarkup.h"

#include <QTextFrame>

namespace wf {

MarkupViewer::MarkupViewer(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(true);
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    setPalette(white);
}

void MarkupViewer::setMarkup(const QString &markup)
{
    setHtml(PreviewMarkup::toHtml(markup));
    // Setting a new text resets the document's frame, so the margins follow it.
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setLeftMargin(5);
    frame.setRightMargin(5);
    frame.setTopMargin(5);
    frame.setBottomMargin(0);
    document()->rootFrame()->setFrameFormat(frame);
}

QVariant MarkupViewer::loadResource(int, const QUrl &)
{
    // An empty value, not a null one: a null value would send the document
    // on to read the resource from a file itself.
    return QVariant(QByteArray());
}

} // namespace wf
