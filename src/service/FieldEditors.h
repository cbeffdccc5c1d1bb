#pragma once

#include "core/Texts.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

// The rules of the service window's field editors: what each input box asks
// and which answers it takes. Pure: the window shows the box and writes what
// is taken.
struct EditorQuestion {
    QString prompt, title;
};

// A time limit of row `row` (0, 2 or 3; row 1 asks with an empty prompt).
// `otherBox` is the text of the row's other box (the minimum for a maximum).
EditorQuestion limitQuestion(const TextLookup& text, int row, bool maximum, const QString& otherBox);
// One to four digits, more than 1 above the minimum and at most 9999 (a
// maximum), or more than 1 below the maximum (a minimum). The answer as typed.
std::optional<QString> limitAnswer(const std::optional<QString>& answer, bool maximum, const QString& otherBox);

// The standby time, by click or by key; `modeValue` is the collector's own
// minimum, which both keep.
EditorQuestion standbyQuestion(const TextLookup& text, bool byKey, std::int32_t modeValue);
// The value rounded to a whole number: by click from the minimum to below
// 60000; by key from the minimum (1 at least) to 60000.
std::optional<QString> standbyAnswer(const std::optional<QString>& answer, bool byKey, std::int32_t modeValue);

// The logging begin; the prompt shows `now` in the form that is taken.
EditorQuestion loggBeginQuestion(const TextLookup& text, const QDateTime& now);
// A date, or a date and a time, in the window's form; trimmed.
std::optional<QString> loggBeginAnswer(const std::optional<QString>& answer);

} // namespace qv
