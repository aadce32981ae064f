/*
 * Sets up the QScintilla editor that shows a page as HTML text, and loads it with lines joined by
 * CR LF, clearing the undo history.
 */
#include "page/PageEditor.h"

#include <Qsci/qscilexerhtml.h>

#include <QFontDatabase>

namespace wf {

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
    // Wide enough for seven digits of line number.
    setMarginWidth(0, QStringLiteral("0000000"));
    setFolding(QsciScintilla::NoFoldStyle);
}

void PageEditor::setPageLines(const QStringList &lines)
{
    QString text;
    qsizetype size = 0;
    // Two more per line for CR LF, so the text is allocated once.
    for (const QString &line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    setText(text);
    // Loading a page is not an edit the user can undo.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

} // namespace wf
