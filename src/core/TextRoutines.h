#pragma once

#include "platform/TextBoxState.h"

#include <QString>

namespace qv {

// Reads a number typed with either decimal separator: every "," in S becomes
// "." (the caller sees the changed text), then the number at the start is
// read as Val reads it, as a 32-bit float; 0 when there is none.
float Val_Decimal(QString& S);

// Deletes the file; every failure is ignored and shows nothing.
void Delete_File(const QString& FileName);

// The box keeps at most this many characters before an append...
inline constexpr int kTextBoxLimit = 16384;
// ...and loses this many from its start when it is full.
inline constexpr int kTextBoxDrop = 254;

// Appends S the way a terminal would: a full box first loses its first 254
// characters; each backspace removes the character before it in S, or (at the
// start of S) replaces the box's last character; line feeds are dropped and
// every carriage return becomes CR LF. S is changed to the text inserted.
// Afterwards the caret stands behind the inserted text.
void TextBox_Append(TextBoxState& Box, QString& S);

} // namespace qv
