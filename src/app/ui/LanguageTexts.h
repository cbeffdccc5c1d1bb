#pragma once

#include "core/Texts.h"

class QWidget;

namespace qv {

// Puts the texts of the language table's control list on one window: each
// entry of `windowName` is looked up by the control's object name (control
// arrays as "Name(index)", e.g. "Frame_Ch_(2)"; menus are QActions or QMenus
// with that name; grid headings go to row 0 of the named FlexGrid).
// Entries marked for the exit reset are applied only when resetExit is true.
// Controls that the window doesn't have are skipped.
void applyLanguageTexts(QWidget* window, const char* windowName, const TextLookup& text, bool resetExit);

} // namespace qv
