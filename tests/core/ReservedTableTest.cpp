#include "core/EventRecord.h"
#include "core/ReservedTable.h"

#include <QString>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Entries are made when first written: an entry already handed out must stay
// where it is while later ones are made, and unwritten ones read as blank.
TEST(ReservedTable, EntriesStayPutAndUnwrittenOnesReadBlank) {
    ReservedTable<QString, 10001> table;
    const ReservedTable<QString, 10001>& reader = table;
    EXPECT_TRUE(reader[10000].isNull());
    QString& first = table[1];
    first = QStringLiteral("one");
    const QString* where = &table[1];
    table[10000] = QStringLiteral("last"); // every entry between is made here
    EXPECT_EQ(&table[1], where);
    EXPECT_EQ(first, QStringLiteral("one"));
    EXPECT_TRUE(reader[5000].isNull());
    EXPECT_EQ(reader[10000], QStringLiteral("last"));

    ReservedTable<QString, 10001> copy = table;
    QString& copied = copy[1];
    copy[9999] = QStringLiteral("x");
    EXPECT_EQ(copied, QStringLiteral("one"));
    EXPECT_EQ(copy[10000], QStringLiteral("last"));
    EXPECT_EQ(reader[9999], QString()) << "the copy is apart";

    table.clear();
    EXPECT_TRUE(reader[1].isNull());
    EXPECT_TRUE(reader[10000].isNull());
}

// A cleared event table reads blank everywhere, as a table of blank rows did.
TEST(ReservedTable, ClearedEventRowsAreBlank) {
    Events events;
    events.row(4096)->ID = QStringLiteral("1234");
    events.row(1)->setKind(QStringLiteral("Patrol"));
    events.clear();
    const Events& reader = events;
    for (const int r : {1, 2, 4096}) {
        ASSERT_NE(reader.row(r), nullptr);
        EXPECT_TRUE(reader.row(r)->isCleared()) << r;
        EXPECT_TRUE(events.row(r)->isCleared()) << r;
    }
    EXPECT_EQ(reader.row(0), nullptr);
    EXPECT_EQ(reader.row(4097), nullptr);
}

} // namespace
} // namespace qv
