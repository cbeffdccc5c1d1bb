#include "app/ui/SortArrows.h"

#include "platform/ProgramFolder.h"

#include <QFile>

static void initArrowResources() {
    Q_INIT_RESOURCE(arrows); // the resource lives in a static library: keep it linked
}

namespace qv {

QPixmap sortArrow(bool up) {
    const QString name = up ? QStringLiteral("felnyil.bmp") : QStringLiteral("lenyil.bmp");
    const QString own = ProgramFolder::file(name);
    QPixmap picture;
    if (QFile::exists(own) && picture.load(own) && !picture.isNull()) return picture;
    initArrowResources();
    picture.load(QStringLiteral(":/bitmaps/") + name);
    return picture;
}

} // namespace qv
