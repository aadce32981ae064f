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

    // Shows the text of a page, in place of what was shown before.
    void setPageText(const QString &text);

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
