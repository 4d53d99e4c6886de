#include "console/screen/view.h"

#include <algorithm>

namespace kelpra {

namespace {

// The lowest top the rule allows: the cursor's row in view, and the rows of its line below it
// while its first row stays.
int lowestTop(const ViewRows& rows, int textRows) {
  return std::max(
      {0, rows.cursor - textRows + 1, std::min(rows.lineStart, rows.last - textRows + 1)});
}

// The highest: the cursor's row in view, and nothing left empty at the bottom.
int highestTop(const ViewRows& rows, int textRows) {
  return std::min(rows.cursor, std::max(0, rows.last - textRows + 1));
}

}  // namespace

int viewTop(int top, const ViewRows& rows, int textRows) {
  return std::max(lowestTop(rows, textRows), std::min(top, highestTop(rows, textRows)));
}

int freshViewTop(const ViewRows& rows, int textRows) {
  return lowestTop(rows, textRows);
}

}  // namespace kelpra
