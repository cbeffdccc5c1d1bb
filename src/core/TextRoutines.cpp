#include "core/TextRoutines.h"

#include "core/Format.h"

#include <QFile>

namespace qv {

float Val_Decimal(QString& S) {
    S.replace(u',', u'.');
    return static_cast<float>(vb::Val(S));
}

void Delete_File(const QString& FileName) {
    if (FileName.isEmpty()) return;
    QFile::remove(FileName);
}

void TextBox_Append(TextBoxState& Box, QString& S) {
    int L = static_cast<int>(Box.text.size());
    if (L >= kTextBoxLimit) {
        Box.text.remove(0, kTextBoxDrop);
        L = static_cast<int>(Box.text.size());
    }
    Box.selStart = L;
    Box.selLength = 0;

    for (qsizetype p = S.indexOf(u'\b'); p >= 0; p = S.indexOf(u'\b')) {
        if (p == 0) {
            // Replaces the box's last character; L stays, so several leading
            // backspaces still select only that one.
            if (L > 0) {
                Box.selStart = L - 1;
                Box.selLength = 1;
            }
            S.remove(0, 1);
        } else {
            S.remove(p - 1, 2);
        }
    }

    S.remove(u'\n');
    for (qsizetype i = S.indexOf(u'\r'); i >= 0; i = S.indexOf(u'\r', i + 2))
        S.insert(i + 1, u'\n');

    Box.text.replace(Box.selStart, Box.selLength, S);
    Box.selStart += static_cast<int>(S.size());
    Box.selLength = 0;
}

} // namespace qv
