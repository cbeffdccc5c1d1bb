#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '\n';
    for (const QString& s : l)
        *os << "  \"" << s.toStdString() << "\"\n";
}

namespace qv::test {

// Dates and times as a British desktop writes them: 13/12/2026 03:04:05.
class BritishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace qv::test
