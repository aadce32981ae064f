#pragma once

#include <QString>

#include <optional>

namespace wf {

// The three emphasis buttons of the notes editor.
enum class Emphasis { Bold, Italic, Underscore };

// An item's notes as the wizard handles them. The ItemTable keeps notes with
// their lines separated by CR LF; the notes editor keeps one paragraph per
// line, and counts each line break as one position. These functions move
// between the two and carry out the notes editor's buttons and its preview.
class NotesText
{
public:
    // The opening and closing tag of an emphasis ("<b>" and "</b>", ...).
    static QString openingTag(Emphasis emphasis);
    static QString closingTag(Emphasis emphasis);

    // The notes for the editor: each CR LF becomes one line break.
    static QString toEditor(const QString &notes);
    // The notes from the editor's raw text (paragraph separators, line
    // separators or LF between lines): lines separated by CR LF. Every other
    // character, a no-break space included, is kept as it is.
    static QString fromEditor(const QString &editorText);

    // Wraps the selection of `length` characters at offset `start` of
    // `notes` (each CR LF counting as its two characters) in the tags of
    // `emphasis`: the opening tag goes directly before the first selected
    // character, the closing tag directly after the last one. Without a
    // selection (length 0) nothing happens: no result.
    static std::optional<QString> wrapSelection(const QString &notes, int start, int length, Emphasis emphasis);
    // The same for a selection in the editor, given in the editor's own
    // positions; the result is in the notes' CR LF form.
    static std::optional<QString> wrapEditorSelection(const QString &editorText, int start, int length,
                                                      Emphasis emphasis);

    // The text the preview shows: the notes with every CR LF replaced by
    // "<br />".
    static QString previewText(const QString &notes);
};

} // namespace wf
