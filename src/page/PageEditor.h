#pragma once

#include <Qsci/qsciscintilla.h>

namespace wf {

// The File View editor (Memo1): shows the page after Change File. Line
// numbers from 1, HTML colouring, no word wrap, a tab size of 4, trailing
// spaces kept. The user may edit the text, but nothing writes those edits
// anywhere: only Change File saves the page.
class PageEditor : public QsciScintilla
{
    Q_OBJECT

public:
    explicit PageEditor(QWidget *parent = nullptr);

    // Shows the page's lines; a line that holds line breaks of its own shows
    // as several lines, as it will stand in the written file.
    void setPageLines(const QStringList &lines);
};

} // namespace wf
