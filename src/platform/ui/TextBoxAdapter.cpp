/*
 * Converts between a Qt text widget's plain text, where each line break is one '\n', and a
 * TextBoxState whose text uses CR LF, carrying the selection across in both directions. readBox
 * and writeBox serve both widget kinds through one template each. fromShown and toShown each walk
 * the text once and note where a widget position or a state position falls in the other form.
 */
#include "platform/ui/TextBoxAdapter.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace qv {
namespace {

// The state's text with CR LF, and the widget's position mapped into it.
TextBoxState fromShown(const QString& shown, int anchor, int position) {
    TextBoxState st;
    st.text.reserve(shown.size() + shown.count(u'\n'));
    int mappedAnchor = -1;
    int mappedPosition = -1;
    // The loop runs one step past the end so that a caret at the very end is still mapped; e.g.
    // shown "a\nb" with the caret at 2 maps to 3 in "a\r\nb".
    for (int i = 0; i <= shown.size(); ++i) {
        if (i == anchor) mappedAnchor = static_cast<int>(st.text.size());
        if (i == position) mappedPosition = static_cast<int>(st.text.size());
        if (i == shown.size()) break;
        if (shown[i] == u'\n') st.text += u'\r';
        st.text += shown[i];
    }
    // A widget position past the text's end is clamped to the end of the state text.
    if (mappedAnchor < 0) mappedAnchor = static_cast<int>(st.text.size());
    if (mappedPosition < 0) mappedPosition = static_cast<int>(st.text.size());
    st.selStart = std::min(mappedAnchor, mappedPosition);
    st.selLength = std::abs(mappedAnchor - mappedPosition);
    return st;
}

// The widget's text (one '\n' per line break) and a state position mapped
// into it; a position inside a CR LF pair lands behind the break.
QString toShown(const QString& text, int pos, int* shownPos) {
    QString shown;
    shown.reserve(text.size());
    *shownPos = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The first state index at or beyond pos fixes the shown position; a pos past the end is
        // set to the shown length after the loop.
        if (i >= pos && *shownPos < 0) *shownPos = static_cast<int>(shown.size());
        const QChar c = text[i];
        if (c == u'\r') {
            shown += u'\n';
            // A CR LF pair becomes one '\n', and a lone CR also becomes '\n'; e.g. "a\r\nb" with
            // pos 2 (the LF) gives shown position 2, behind the break.
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
                if (i == pos) *shownPos = static_cast<int>(shown.size());
            }
        } else {
            shown += c;
        }
    }
    if (*shownPos < 0) *shownPos = static_cast<int>(shown.size());
    return shown;
}

template <class Widget> TextBoxState readBox(const Widget& box) {
    const QTextCursor c = box.textCursor();
    return fromShown(box.toPlainText(), c.anchor(), c.position());
}

template <class Widget> void writeBox(Widget& box, const TextBoxState& st) {
    int start = 0;
    int end = 0;
    const QString shown = toShown(st.text, st.selStart, &start);
    // A second pass maps the selection's end; the string it returns is the same as the first
    // pass's and is dropped.
    toShown(st.text, st.selStart + st.selLength, &end);
    box.setPlainText(shown);
    // setPlainText replaces the text, so the cursor is placed afterwards: first at the start, then
    // moved to the end with KeepAnchor so that the range between them is selected.
    QTextCursor c = box.textCursor();
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    box.ensureCursorVisible();
}

} // namespace

TextBoxState TextBoxAdapter::read(const QPlainTextEdit& box) {
    return readBox(box);
}
TextBoxState TextBoxAdapter::read(const QTextEdit& box) {
    return readBox(box);
}
void TextBoxAdapter::write(QPlainTextEdit& box, const TextBoxState& state) {
    writeBox(box, state);
}
void TextBoxAdapter::write(QTextEdit& box, const TextBoxState& state) {
    writeBox(box, state);
}

} // namespace qv
