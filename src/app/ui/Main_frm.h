#pragma once

#include <QMainWindow>

namespace qv {

// The main window; the start procedure and the read-out fill it.
class Main_frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Main_frm(QWidget* parent = nullptr);
};

} // namespace qv
