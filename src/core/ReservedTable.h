#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace qv {

// A table of up to Capacity entries whose entries are made when first
// written. The whole capacity is reserved at once: that is address space
// only, so the memory touched follows the entries in use, and as the table
// never outgrows its reservation an entry's address stays put while later
// ones are made. A reader past the made entries sees a default entry.
template <typename T, std::size_t Capacity>
class ReservedTable {
public:
    ReservedTable() { m_items.reserve(Capacity); }
    ReservedTable(const ReservedTable& other) : ReservedTable() { m_items = other.m_items; }
    ReservedTable& operator=(const ReservedTable& other) {
        m_items = other.m_items; // within the reservation: nothing moves
        return *this;
    }

    T& operator[](std::size_t index) {
        // Past the reservation the entries would move: a caller's bound is missing.
        Q_ASSERT(index < Capacity);
        if (index >= m_items.size()) m_items.resize(index + 1);
        return m_items[index];
    }
    const T& operator[](std::size_t index) const { return index < m_items.size() ? m_items[index] : blank(); }

    // Every entry back to the default: the made ones are dropped.
    void clear() { m_items.clear(); }

private:
    static const T& blank() {
        static const T b{};
        return b;
    }

    std::vector<T> m_items;
};

} // namespace qv
