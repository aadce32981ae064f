#pragma once

#include <Qsci/qsciscintilla.h>

namespace wf {

class LineDiff;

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

    // Marks what a change did, `diff` running from the page before to the
    // lines shown: an added line gets a "+" in the margin and a tinted
    // background, the place where lines were removed a "-". The marks go
    // when other lines are shown.
    void markChanges(const LineDiff &diff);

    // The markers, for finding them again (markerFindNext()).
    static constexpr int kAddedMarker = 0;
    static constexpr int kRemovedMarker = 1;
    static constexpr int kAddedLineMarker = 2;
};

} // namespace wf
