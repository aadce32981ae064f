#pragma once

#include <QTextEdit>

namespace wf {

// The notes preview (edtView): shows notes with their markup rendered, on
// white with margins of 5 pixels at the left, right and top. What it renders
// is told in PreviewMarkup; it never fetches anything, from the network or
// the disk, whatever a document asks for.
class MarkupViewer : public QTextEdit
{
    Q_OBJECT

public:
    explicit MarkupViewer(QWidget *parent = nullptr);

    // Shows `markup` (the notes' preview text) rendered.
    void setMarkup(const QString &markup);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

} // namespace wf
