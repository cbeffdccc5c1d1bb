#pragma once

#include "emulator/EmulatedHidLibrary.h"
#include "platform/hid/HidThread.h"

#include <QCoreApplication>

#include <memory>

namespace qv::test {

// The emulated HID library on the HID thread, as the program runs it, with
// the test's handles on the devices. Every call that moves the devices runs
// on the HID thread and then lets the window take what came: when it
// returns, the program has handled every report and written every command
// that followed from them (the devices are idle, and the test may look at
// what they received).
class HidOnItsThread {
public:
    HidOnItsThread() {
        auto library = std::make_unique<EmulatedHidLibrary>();
        m_library = library.get();
        m_thread = std::make_unique<HidThread>(std::move(library));
    }

    // What the program is given.
    HidThread* library() const { return m_thread.get(); }
    EmulatedHidLibrary& emulated() const { return *m_library; }

    HidHandle plug(std::shared_ptr<EmulatedReader> device) {
        HidHandle h = 0;
        m_thread->call([&] { h = m_library->plug(std::move(device)); });
        settle();
        return h;
    }
    void unplug(HidHandle handle) {
        m_thread->call([&] { m_library->unplug(handle); });
        settle();
    }
    // Delivers the due reports until none is due, the program answering each.
    int pump() {
        int delivered = 0;
        for (int round = 0; round < 1000; ++round) {
            settle();
            int n = 0;
            m_thread->call([&] { n = m_library->pump(); });
            settle();
            delivered += n;
            if (n == 0) break;
        }
        return delivered;
    }
    int advance(std::int64_t ms) {
        int n = 0;
        settle();
        m_thread->call([&] { n = m_library->advance(ms); });
        return n + pump();
    }
    EmulatedReader* device(HidHandle handle) {
        EmulatedReader* d = nullptr;
        m_thread->call([&] { d = m_library->device(handle); });
        return d;
    }
    // The library itself disconnects: every write fails from then on.
    void disconnectLibrary() {
        m_thread->call([&] { m_library->Disconnect(); });
    }
    // The commands the window posted have been written, and what the HID
    // thread sent back has reached the window.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            m_thread->call([] {});
            QCoreApplication::processEvents();
        }
    }

private:
    EmulatedHidLibrary* m_library = nullptr;
    std::unique_ptr<HidThread> m_thread;
};

} // namespace qv::test
