#include "app/ui/SortArrows.h"

#include "core/Colours.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/FlexGrid.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

static void initArrowResources() {
    Q_INIT_RESOURCE(arrows); // the resource lives in a static library: keep it linked
}

namespace qv {

namespace {

// The installation's own arrow, or a null picture. Only a regular file: a
// FIFO in its place would hold the window. Only a small one, of an arrow's
// size: a huge file, or a small one that unpacks to a huge picture, would
// hold the window and its memory at every sort.
QPixmap ownArrow(const QString& path) {
    QFile file;
    const RegularFileOpen opened = openRegularFile(file, path);
    if (!opened.ok() || opened.size > kMaxArrowFileSize) return {};
    QBuffer bytes;
    bytes.setData(file.read(opened.size));
    QImageReader reader(&bytes);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxArrowSide || size.height() > kMaxArrowSide) return {};
    return QPixmap::fromImageReader(&reader);
}

} // namespace

QPixmap sortArrow(bool up) {
    const QString name = up ? QStringLiteral("felnyil.bmp") : QStringLiteral("lenyil.bmp");
    QPixmap picture = ownArrow(ProgramFolder::file(name));
    if (!picture.isNull()) return picture;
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
