#pragma once

#include <cstdint>

class QWidget;

namespace qv {

// Text and background colours of controls as the windows set and compare
// them: 0x00BBGGRR or a system colour reference 0x800000nn. The value is kept
// on the control (so a test or another procedure can read back exactly what was
// set) and shown through the control's palette.
void setForeColor(QWidget* w, std::uint32_t color);
void setBackColor(QWidget* w, std::uint32_t color);
// The last value set, or the control's default: window text / window.
std::uint32_t foreColor(const QWidget* w);
std::uint32_t backColor(const QWidget* w);

} // namespace qv
