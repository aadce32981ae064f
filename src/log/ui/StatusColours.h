#pragma once

#include <QColor>
#include <QStringView>

class QPalette;

namespace wf {

// The kinds of line a status list shows, told by how the line begins: the
// FTP dialogue, the page merge, a transfer, an error. Any other line (the
// closing line of a command, a note of Wrenfold's) is Plain.
enum class LineKind { Plain, Client, Server, Info, Merge, Transfer, ErrEvent, Exception };

// The colour a kind of line is shown in. Only the colour changes: the text,
// Save and Print stay as they are.
enum class ColourRole { Text, Client, Server, Info, Merge, Transfer, Error };

// The kind of the line `line`, from its prefix.
LineKind lineKindOf(QStringView line);
// The colour role of a kind of line.
ColourRole colourRoleOf(LineKind kind);

// The colours of a status list under `palette`: the list keeps its silver
// ground while the palette's window is light, and takes a dark ground when
// the window is dark, so that the text colours, picked for the ground, read
// well on either.
struct StatusColours
{
    bool dark = false;
    QColor background;
    QColor found; // the ground of a line that holds the text being looked for

    explicit StatusColours(const QPalette &palette);
    QColor text(ColourRole role) const;
};

} // namespace wf
