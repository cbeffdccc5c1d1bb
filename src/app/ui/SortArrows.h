#pragma once

#include <QPixmap>

namespace qv {

class FlexGrid;

// The records grid's sort arrows: "felnyil.bmp" (up) and "lenyil.bmp" (down)
// from the program folder, so an installation may draw its own; the copies
// built into the program stand in when the folder has none.
QPixmap sortArrow(bool up);

// Takes the mark of a sort off the heading cells from column `from` on:
// button colours where the background is not button face, and no arrow.
void clearHeadingMarks(FlexGrid& grid, int from);

} // namespace qv
