/*
 * Builds a copy of a style's standard icon that holds only its images fitting within the given
 * size, and returns the full icon when none fit.
 */
#include "platform/ui/SmallIcon.h"

namespace qv {

QIcon smallStandardIcon(const QStyle& style, QStyle::StandardPixmap which, int largest) {
    const QIcon full = style.standardIcon(which);
    QIcon small;
    for (const QSize& size : full.availableSizes())
        if (size.width() <= largest && size.height() <= largest) small.addPixmap(full.pixmap(size, 1.0));
    return small.isNull() ? full : small;
}

} // namespace qv
