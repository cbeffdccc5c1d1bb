#pragma once

#include <QPixmap>

namespace qv {

// The records grid's sort arrows: "felnyil.bmp" (up) and "lenyil.bmp" (down)
// from the program folder, so an installation may draw its own; the copies
// built into the program stand in when the folder has none.
QPixmap sortArrow(bool up);

} // namespace qv
