#pragma once

#include <QIcon>
#include <QStyle>

namespace qv {

// The style's standard icon with only its images up to `largest` pixels.
// The styles' icons carry a 128-pixel image too, which a button of the
// program never draws and which every icon would otherwise keep (64 KiB
// each); drawn at the sizes kept, the icon gives the same pixels. An icon
// with no image that small (a desktop theme's) is returned whole.
QIcon smallStandardIcon(const QStyle& style, QStyle::StandardPixmap which, int largest = 32);

} // namespace qv
