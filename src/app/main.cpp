#include "app/ui/Main_frm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::Main_frm w;
    w.show();
    return app.exec();
}
