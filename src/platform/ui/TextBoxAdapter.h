#pragma once

#include "platform/TextBoxState.h"

class QPlainTextEdit;
class QTextEdit;

namespace qv {

// Moves a text widget's text and selection into a TextBoxState and back, so
// the text routines can work on a window's box:
//
//     TextBoxAdapter::edit(*Text6, [&](TextBoxState& box) { TextBox_Append(box, s); });
//
// The widget shows a line break where the state holds CR LF (or a lone CR or
// LF); reading a widget gives CR LF for each of its line breaks.
class TextBoxAdapter {
public:
    static TextBoxState read(const QPlainTextEdit& box);
    static TextBoxState read(const QTextEdit& box);
    // Sets the text and puts the selection (caret) where the state has it,
    // scrolled into view.
    static void write(QPlainTextEdit& box, const TextBoxState& state);
    static void write(QTextEdit& box, const TextBoxState& state);

    template <class Box, class Edit> static void edit(Box& box, Edit&& change) {
        TextBoxState state = read(box);
        change(state);
        write(box, state);
    }
};

} // namespace qv
