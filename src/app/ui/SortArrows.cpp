#include "app/ui/SortArrows.h"

#include "core/Colours.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/FlexGrid.h"

#include <QFile>

static void initArrowResources() {
    Q_INIT_RESOURCE(arrows); // the resource lives in a static library: keep it linked
}

namespace qv {

QPixmap sortArrow(bool up) {
    const QString name = up ? QStringLiteral("felnyil.bmp") : QStringLiteral("lenyil.bmp");
    const QString own = ProgramFolder::file(name);
    QPixmap picture;
    // Only a regular file: a FIFO in its place would hold the window.
    QFile file;
    if (openRegularFile(file, own).ok() && picture.loadFromData(file.readAll()) && !picture.isNull())
        return picture;
    initArrowResources();
    picture.load(QStringLiteral(":/bitmaps/") + name);
    return picture;
}

void clearHeadingMarks(FlexGrid& grid, int from) {
    grid.setRow(0);
    for (int c = from; c < grid.Cols(); ++c) {
        grid.setCol(c);
        if (grid.CellBackColor() != Colour::ButtonFace) {
            grid.setCellBackColor(Colour::ButtonFace);
            grid.setCellForeColor(Colour::ButtonText);
        }
        grid.setCellPicture(QPixmap());
    }
}

} // namespace qv
