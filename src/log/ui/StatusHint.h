#pragma once

namespace wf {

// The line of a status list that the mouse rests on: the row at the mouse's
// vertical position `y` (pixels from the top of the first visible row)
// divided by the row height, counted from the first visible line. -1 when
// the position is above the rows or below the last line: no hint there.
inline int hintRowAt(int y, int rowHeight, int firstVisibleRow, int rowCount)
{
    if (y < 0 || rowHeight <= 0)
        return -1;
    const int row = firstVisibleRow + y / rowHeight;
    return row < rowCount ? row : -1;
}

} // namespace wf
