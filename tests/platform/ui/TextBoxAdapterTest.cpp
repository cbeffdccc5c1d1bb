/*
 * Checks that TextBoxAdapter carries a Qt text widget's text and selection to and from a
 * TextBoxState, so the core TextBox routines can work on the widget through edit. In the state,
 * line breaks are CR LF; in the widget, they are single LF characters. One template runs the same
 * appends of carriage returns, backspaces and line feeds on both QPlainTextEdit and QTextEdit.
 * Other cases check offsets counted across the extra CR, and the cut made when the box is full.
 */
#include "platform/ui/TextBoxAdapter.h"
#include "core/TextRoutines.h"

#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace qv {
namespace {

template <class Box> void appendTo(Box& box, QString s) {
    // Each append goes through edit, which reads the widget into a state, applies TextBox_Append
    // and writes the result back.
    TextBoxAdapter::edit(box, [&](TextBoxState& st) { TextBox_Append(st, s); });
}

template <class Box> void terminalOutputInAWidget() {
    Box box;
    appendTo(box, "AB\r\nC");
    appendTo(box, "\bD\r");
    appendTo(box, "x\by\nz");
    EXPECT_EQ(box.toPlainText(), "AB\nD\nyz");
    EXPECT_EQ(box.textCursor().position(), box.toPlainText().size()); // caret at the end
    EXPECT_FALSE(box.textCursor().hasSelection());

    const TextBoxState st = TextBoxAdapter::read(box);
    // Read turns each LF back into CR LF. The caret offset is therefore counted in the state's
    // text: here it is 10, not the widget's 8.
    EXPECT_EQ(st.text, "AB\r\nD\r\nyz");
    EXPECT_EQ(st.selStart, st.text.size());

    // The owner clears the box; the next append starts afresh.
    box.clear();
    // Clearing the box empties the widget, so the leading backspace has nothing to remove.
    appendTo(box, "\bq");
    EXPECT_EQ(box.toPlainText(), "q");
}

TEST(TextBoxAdapter, PlainTextEdit) {
    terminalOutputInAWidget<QPlainTextEdit>();
}
TEST(TextBoxAdapter, TextEdit) {
    terminalOutputInAWidget<QTextEdit>();
}

// In the widget, "d" sits at 4..5. In the state, the CR before it shifts it to start 5, still with
// length 1.
TEST(TextBoxAdapter, SelectionMapsAcrossLineBreaks) {
    QPlainTextEdit box;
    box.setPlainText("ab\ncd");
    QTextCursor c = box.textCursor();
    c.setPosition(4); // on "d"
    c.setPosition(5, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    const TextBoxState st = TextBoxAdapter::read(box);
    EXPECT_EQ(st.text, "ab\r\ncd");
    EXPECT_EQ(st.selStart, 5);
    EXPECT_EQ(st.selLength, 1);

    // A state selection of 2 characters covering CR LF maps to the single LF at widget positions
    // 2..3.
    TextBoxAdapter::write(box, TextBoxState{"ab\r\ncd", 2, 2}); // the CR LF selected
    EXPECT_EQ(box.textCursor().selectionStart(), 2);
    EXPECT_EQ(box.textCursor().selectionEnd(), 3);
}

// A box holding exactly kTextBoxLimit characters drops kTextBoxDrop of them on the next append.
// The kept text still ends with the last "a" followed by the new "b".
TEST(TextBoxAdapter, FullBoxIsCut) {
    QPlainTextEdit box;
    box.setPlainText(QString(kTextBoxLimit, u'a'));
    appendTo(box, "b");
    EXPECT_EQ(box.toPlainText().size(), kTextBoxLimit - kTextBoxDrop + 1);
    EXPECT_TRUE(box.toPlainText().endsWith("ab"));
}

} // namespace
} // namespace qv
