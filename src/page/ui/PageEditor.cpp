/*
 * Sets up a QScintilla editor for HTML pages and marks line changes from a LineDiff in two narrow
 * symbol margins and a line background. The constructor defines three markers and ties each change
 * margin to one of them through its mask. markChanges() clears every marker before placing new
 * ones, so marks from an earlier diff never stay, and setPageText() replaces the text and empties
 * the undo history.
 */
#include "page/ui/PageEditor.h"

#include "page/LineDiff.h"

#include <Qsci/qscilexerhtml.h>

#include <QFontDatabase>

namespace wf {

namespace {

// Margin 0 holds the line numbers, so the two change margins come right after it.
constexpr int kAddedMargin = 1;
constexpr int kRemovedMargin = 2;

} // namespace

PageEditor::PageEditor(QWidget *parent) : QsciScintilla(parent)
{
    auto *lexer = new QsciLexerHTML(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed);
    setLexer(lexer);
    setUtf8(true);
    setEolMode(QsciScintilla::EolWindows);
    setWrapMode(QsciScintilla::WrapNone);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, QStringLiteral("0000000"));
    setFolding(QsciScintilla::NoFoldStyle);

    // Two narrow margins beside the line numbers: "+" for added lines, "-"
    // where lines were removed, so that both show on a replaced line.
    const QColor added(0x2e, 0x8b, 0x3e);
    const QColor removed(0xc0, 0x39, 0x2b);
    markerDefine(QsciScintilla::Plus, kAddedMarker);
    setMarkerForegroundColor(Qt::white, kAddedMarker);
    setMarkerBackgroundColor(added, kAddedMarker);
    markerDefine(QsciScintilla::Minus, kRemovedMarker);
    setMarkerForegroundColor(Qt::white, kRemovedMarker);
    setMarkerBackgroundColor(removed, kRemovedMarker);
    // A background marker tints the whole line; it is in neither margin's mask, so it shows on the
    // text itself and not as a symbol.
    markerDefine(QsciScintilla::Background, kAddedLineMarker);
    setMarkerBackgroundColor(QColor(0xe3, 0xf6, 0xe5), kAddedLineMarker);
    for (const auto &[margin, marker] :
         {std::pair{kAddedMargin, kAddedMarker}, std::pair{kRemovedMargin, kRemovedMarker}}) {
        setMarginType(margin, QsciScintilla::SymbolMargin);
        setMarginWidth(margin, 12);
        setMarginSensitivity(margin, false);
        // Each mask holds a single bit, so margin 1 shows only the plus and margin 2 only the
        // minus.
        setMarginMarkerMask(margin, 1 << marker);
    }
}

void PageEditor::markChanges(const LineDiff &diff)
{
    markerDeleteAll();
    const int last = lines() - 1;
    for (const LineDiff::Run &run : diff.runs()) {
        if (run.kind == LineDiff::Run::Added) {
            for (qsizetype line = run.after; line < run.after + run.count && line <= last; ++line) {
                markerAdd(int(line), kAddedMarker);
                markerAdd(int(line), kAddedLineMarker);
            }
        } else if (run.kind == LineDiff::Run::Removed && last >= 0) {
            // On the line that now stands where the removed lines were.
            markerAdd(int(std::min<qsizetype>(run.after, last)), kRemovedMarker);
        }
    }
}

void PageEditor::setPageText(const QString &text)
{
    setText(text);
    // Loading a page is not an edit the user can undo.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

} // namespace wf
