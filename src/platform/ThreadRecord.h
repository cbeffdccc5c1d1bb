#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace qv {

// The threads a device interface was called from: the emulated devices keep
// one, so a test can tell that no device call came from the window's thread.
class ThreadRecord {
public:
    void note() {
        // Called per bus slot: the common case, the same thread again, takes no lock.
        const std::thread::id self = std::this_thread::get_id();
        if (m_last.load(std::memory_order_relaxed) == self) return;
        std::lock_guard lock(m_mutex);
        m_threads.insert(self);
        m_last.store(self, std::memory_order_relaxed);
    }
    bool calledFrom(std::thread::id id) const {
        std::lock_guard lock(m_mutex);
        return m_threads.count(id) != 0;
    }
    bool empty() const {
        std::lock_guard lock(m_mutex);
        return m_threads.empty();
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_threads.clear();
        m_last.store(std::thread::id(), std::memory_order_relaxed);
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::thread::id> m_threads;
    std::atomic<std::thread::id> m_last{};
};

} // namespace qv
