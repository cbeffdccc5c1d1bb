#pragma once

#include <QString>

namespace qv {

// A multi-line text box as the text routines see it: its text, with line
// breaks as CR LF, and its selection. platform/ui/TextBoxAdapter.h moves it
// to and from a real widget.
struct TextBoxState {
    QString text;
    int selStart = 0;
    int selLength = 0;
};

} // namespace qv
