#pragma once

#include "core/Texts.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

namespace qv::test {

// The English texts the decoders use.
inline TextLookup decoderTexts() {
    static const QHash<int, QString> table{
        {132, QStringLiteral("Collector ID")},
        {133, QStringLiteral("Data records: ")},
        {134, QStringLiteral("Last deletion : ")},
        {135, QStringLiteral("Data deletion")},
        {139, QStringLiteral("Wrong record")},
        {144, QStringLiteral("Checking!")},
        {161, QStringLiteral("Mechanical status:  ")},
        {162, QStringLiteral("Intensity: ")},
        {616, QStringLiteral("min")},
    };
    return [](int id) { return table.value(id); };
}

// Fixes the number and date forms ('.' decimal point, day/month/year).
class FixedLocale : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace qv::test
