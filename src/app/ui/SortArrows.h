#pragma once

#include <QPixmap>

namespace qv {

class FlexGrid;

// The records grid's sort arrows: "felnyil.bmp" (up) and "lenyil.bmp" (down)
// from the program folder, so an installation may draw its own; the copies
// built into the program stand in when the folder has none, or one that is
// no arrow: a file over kMaxArrowFileSize, or a picture wider or higher than
// kMaxArrowSide (the built-in arrows are 822 bytes, 16 x 16).
inline constexpr qint64 kMaxArrowFileSize = 64 * 1024;
inline constexpr int kMaxArrowSide = 256;
QPixmap sortArrow(bool up);

// Takes the mark of a sort off the heading cells from column `from` on:
// button colours where the background is not button face, and no arrow.
void clearHeadingMarks(FlexGrid& grid, int from);

} // namespace qv
