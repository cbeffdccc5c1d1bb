/*
 * A test double of the reader link's view that stores every call as a plain public field, so a
 * test can drive the link and then inspect what it showed. Getters such as collectorId,
 * recordsGreyed, intervalLimitText and serviceWindowVisible return these same fields, so a test
 * presets them to feed inputs to the link. The view holds references to the shared Flags and
 * Memory_Image, which must outlive it. Data_file_Proccess is the one method with real work: it
 * checks the image the link has filled and sets the load flags from the result.
 */
#pragma once

#include <functional>

#include "core/Flags.h"
#include "core/HeaderDecoder.h"
#include "core/MemoryImage.h"
#include "datafile/DataFileLoader.h"
#include "usbreader/ReaderLinkView.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace qv::test {

// The main window as the reader link sees it: every control it touches, as
// plain values. The data-file loader's memory mode is the real check.
class RecordingView final : public ReaderLinkView {
public:
    explicit RecordingView(Flags& flags, Memory_Image& image) : m_flags(flags), m_image(image) {}

    int errorTimerMs = 0; // 0: stopped
    // Starts true, so a test can see the link stop the timer.
    bool initTimerRunning = true;
    bool newTMTimer = true;
    QString version;
    // gaugeValueMaxSeen keeps the highest value ever set. For values 10, 257 and then 0,
    // gaugeValue ends at 0 while gaugeValueMaxSeen stays 257.
    int gaugeMax = 0, gaugeValue = 0, gaugeValueMaxSeen = 0;
    std::uint32_t gaugeBack = 0;
    QString status;
    bool readButton = false;
    // Both start enabled, so a test can see the link disable them.
    bool serviceMenu = true, registerMenu = true;
    QString lastSet;
    QString note;
    bool noteGood = false;
    int headersShown = 0;
    // Text5 comes only from showCollectorHeader and is what collectorId returns, so it reads empty
    // until a header has been shown.
    QString Text5, Collector_ROM;
    bool greyed = false;
    QString loadedFile;
    long loadedBlocks = 0;
    int loads = 0, reads = 0, inits = 0;
    std::function<void()> whenLoading; // runs as the loader starts
    std::vector<QString> entlisted;
    // -999 means no temperature has been shown yet.
    float thermo = -999;
    QString clocks[4];
    QString clockStatus, limitText, countText;
    std::uint32_t limitColour = 0, countColour = 0;
    QString repair;
    bool exclamation = false, serviceVisible = false;
    int serviceShown = 0;

    void startHidErrorTimer(int ms) override { errorTimerMs = ms; }
    void stopHidErrorTimer() override { errorTimerMs = 0; }
    void stopHidInitTimer() override { initTimerRunning = false; }
    void setNewTMTimerEnabled(bool on) override { newTMTimer = on; }
    void showReaderVersion(const QString& v) override { version = v; }
    QString adapterName() const override { return QStringLiteral("QVReader"); }
    void setGaugeMaximum(int m) override { gaugeMax = m; }
    void setGaugeValue(int v) override {
        gaugeValue = v;
        gaugeValueMaxSeen = std::max(gaugeValueMaxSeen, v);
    }
    void setGaugeBackColour(std::uint32_t c) override { gaugeBack = c; }
    void setStatusCaption(const QString& c) override { status = c; }
    void setReadButtonEnabled(bool on) override { readButton = on; }
    bool readButtonEnabled() const override { return readButton; }
    void setServiceMenuEnabled(bool on) override { serviceMenu = on; }
    void setRegisterMenuEnabled(bool on) override { registerMenu = on; }
    void setLastSetCaption(const QString& c) override { lastSet = c; }
    void showCollectorNote(const QString& c, bool good) override {
        note = c;
        noteGood = good;
    }
    void showCollectorHeader(const HeaderDecode& h) override {
        ++headersShown;
        Text5 = h.Text5;
    }
    QString collectorId() const override { return Text5; }
    void setCollectorRom(const QString& id) override { Collector_ROM = id; }
    bool recordsGreyed() const override { return greyed; }
    // The hook runs before loads is incremented, so it sees the count from before this call. The
    // image is checked as it is at call time, with blocks cast to int. On success Collector_Found
    // becomes -1; on failure only Image_Loaded is cleared.
    void Data_file_Proccess(const QString& file, long blocks) override {
        if (whenLoading) whenLoading();
        ++loads;
        loadedFile = file;
        loadedBlocks = blocks;
        const DataFileCheck c = checkMemoryImage(m_image.bytes(), static_cast<int>(blocks));
        if (c.ok()) {
            m_flags.Image_Loaded = true;
            m_flags.Collector_Found = -1;
        } else {
            m_flags.Image_Loaded = false;
        }
    }
    void Command2_Click() override { ++reads; }
    // Clears Image_Loaded, so an init after a load leaves no image loaded.
    void Frm_Init() override {
        ++inits;
        m_flags.Image_Loaded = false;
    }
    void offerForEntlisting(const QString& id) override { entlisted.push_back(id); }
    void showThermoTemperature(float c) override { thermo = c; }
    void showClocks(const QString& a, const QString& b, const QString& c, const QString& d) override {
        clocks[0] = a;
        clocks[1] = b;
        clocks[2] = c;
        clocks[3] = d;
    }
    void setClockStatus(const QString& t) override { clockStatus = t; }
    QString intervalLimitText() const override { return limitText; }
    void setIntervalLimitText(const QString& t) override { limitText = t; }
    void setIntervalLimitColour(std::uint32_t c) override { limitColour = c; }
    QString intervalCountText() const override { return countText; }
    void setIntervalCountText(const QString& t) override { countText = t; }
    void setIntervalCountColour(std::uint32_t c) override { countColour = c; }
    void setRepairCaption(const QString& c) override { repair = c; }
    void setExclamationVisible(bool on) override { exclamation = on; }
    bool serviceWindowVisible() const override { return serviceVisible; }
    // Only counts calls; serviceVisible stays whatever the test set.
    void showServiceWindow() override { ++serviceShown; }
    // Does nothing, so any wait the link makes around it returns at once.
    void yield() override {}

private:
    Flags& m_flags;
    Memory_Image& m_image;
};

} // namespace qv::test
