/*
 * Converts an item's notes between the stored form, where lines end in CR LF, and the editor's
 * form, where each line break is one character, and puts emphasis tags around a selected range.
 * Positions from the editor are mapped into the CR LF form by notesOffset before wrapSelection
 * inserts the tags there. toEditor undoes fromEditor, and previewText prepares the stored form for
 * PreviewMarkup.
 */
#include "items/NotesText.h"

namespace wf {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isEditorLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n');
}

// An editor position as an offset into the CR LF form of the same text:
// every line break before it counts one more.
int notesOffset(const QString &editorText, int position)
{
    // Each break before `position` adds one to the offset. In "ab\ncd", position 4 ('d') passes
    // the break at index 2, giving 5, which is where 'd' sits in "ab\r\ncd".
    int offset = position;
    for (int i = 0; i < position; ++i) {
        if (isEditorLineBreak(editorText.at(i)))
            ++offset;
    }
    return offset;
}

} // namespace

QString NotesText::openingTag(Emphasis emphasis)
{
    switch (emphasis) {
    case Emphasis::Bold:
        return QStringLiteral("<b>");
    case Emphasis::Italic:
        return QStringLiteral("<i>");
    case Emphasis::Underscore:
        break;
    }
    // Underscore breaks out of the switch to reach this line, as does any value outside the three
    // enumerators, so both give "<u>".
    return QStringLiteral("<u>");
}

QString NotesText::closingTag(Emphasis emphasis)
{
    // Inserting "/" after the "<" turns "<b>" into "</b>", so each closing tag always matches its
    // opening tag.
    return openingTag(emphasis).insert(1, QLatin1Char('/'));
}

QString NotesText::toEditor(const QString &notes)
{
    return QString(notes).replace(kCrLf, QStringLiteral("\n"));
}

QString NotesText::fromEditor(const QString &editorText)
{
    QString notes;
    // Reserves one extra character per 16 for breaks that grow to two characters. Text with more
    // breaks than that only makes the string reallocate.
    notes.reserve(editorText.size() + editorText.size() / 16);
    for (const QChar c : editorText) {
        if (isEditorLineBreak(c))
            notes += kCrLf;
        else
            notes += c;
    }
    return notes;
}

std::optional<QString> NotesText::wrapSelection(const QString &notes, int start, int length, Emphasis emphasis)
{
    if (length <= 0)
        return std::nullopt;
    Q_ASSERT(start >= 0 && start + length <= notes.size());
    const QString opening = openingTag(emphasis);
    QString wrapped = notes;
    wrapped.insert(start, opening);
    // The opening tag has already moved the selection right by its own length. With start 2,
    // length 3 and "<b>", the closing tag goes at 2 + 3 + 3 = 8.
    wrapped.insert(start + opening.size() + length, closingTag(emphasis));
    return wrapped;
}

std::optional<QString> NotesText::wrapEditorSelection(const QString &editorText, int start, int length,
                                                      Emphasis emphasis)
{
    // Both ends are mapped separately, so a selection that spans a break gets a length that counts
    // that break's CR LF as two characters.
    const int from = notesOffset(editorText, start);
    const int to = notesOffset(editorText, start + length);
    return wrapSelection(fromEditor(editorText), from, to - from, emphasis);
}

QString NotesText::previewText(const QString &notes)
{
    return QString(notes).replace(kCrLf, QStringLiteral("<br />"));
}

} // namespace wf
