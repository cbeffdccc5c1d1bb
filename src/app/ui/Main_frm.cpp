#include "app/ui/Main_frm.h"

namespace qv {

Main_frm::Main_frm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Main_frm"));
    setWindowTitle(QStringLiteral("VQ-21/TV"));
    resize(800, 600);
}

} // namespace qv
