#pragma once

namespace kelpra {

// The rows of the laid-out lines that decide what the text area shows, counted from the first
// row of the first line the display keeps.
struct ViewRows {
  // The cursor's row.
  int cursor;
  // The first row of the cursor's line: where the question of a reply begins.
  int lineStart;
  // The last row in use: the last of the cursor's line, or the cursor's own below it.
  int last;
};

// The row that the first row of a text area of `textRows` rows shows, moved as little as
// possible from `top`: the cursor's row is in view; the rows of its line below the cursor are
// in view as long as the line's first row stays in view; and no row at the bottom is left
// empty while rows above the top are hidden (so the rows above the cursor show as much as
// fits).
int viewTop(int top, const ViewRows& rows, int textRows);

// The top for a text area shown afresh (after a new size or a continue), whatever the top was
// before: as much above the cursor as the rule allows, so that the cursor's row is the lowest
// that the rule lets it be. A line taller than the text area, the cursor inside it, shows the
// rows before the cursor, the cursor on the last row of the text area.
int freshViewTop(const ViewRows& rows, int textRows);

}  // namespace kelpra
