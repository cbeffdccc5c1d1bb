#pragma once

#include "core/HeaderDecoder.h"

#include <functional>

namespace qv {

class Main_frm;

// Shows a decoded header page in the main window, as far as the decode got
// (HeaderDecode::stage), and takes over its collector values. Every road that
// decodes a header (data file, USB download, 1-Wire read) shows it this way.
// The service window's fields follow through `serviceWindow`, set by the
// program where it has a service window.
struct CollectorHeaderView {
    std::function<void(const HeaderDecode&)> serviceWindow;

    void show(const HeaderDecode& d, Main_frm& form, CollectorValues& values) const;

    // The parts a 1-Wire status read shows the same way: the collector's
    // identity boxes, and the mechanical-events menu.
    static void showDevice(const HeaderDeviceView& v, Main_frm& form);
    static void showMechStatMenu(bool visible, bool enabled, const QString& caption, Main_frm& form);
};

} // namespace qv
