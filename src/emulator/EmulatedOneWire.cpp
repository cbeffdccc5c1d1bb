#include "emulator/EmulatedOneWire.h"

#include "core/TimeConv.h"
#include "emulator/Vq21Collector.h"

#include <QFile>

// The sample file lives in this static library: keep its resource linked.
static void initSampleResource() {
    Q_INIT_RESOURCE(samples);
}

namespace qv {

Memory_Image sampleNightRoundImage() {
    initSampleResource();
    Memory_Image image;
    QFile f(QStringLiteral(":/samples/VQ21_night_round_plain.vqf"));
    if (!f.open(QIODevice::ReadOnly)) return image;
    const QByteArray bytes = f.readAll();
    image.store(0, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size())});
    // The file's first eight bytes are its magic and page count, not collector memory.
    for (std::size_t k = 0; k < 8; ++k)
        image.Header_Block()[k] = 0;
    return image;
}

EmulatedCollectorRoad makeEmulatedSampleCollector(const Clock& host) {
    EmulatedCollectorRoad road;
    road.oneWire = std::make_unique<EmulatedOneWire>();
    road.oneWire->bus().followHost(host);
    road.deviceClock = std::make_unique<EmulationClock>(road.oneWire->bus(), host);
    road.collector = Vq21Collector::fromImage(sampleNightRoundImage(), *road.deviceClock);
    // The collector's clock reads the computer's time, as after a clock setting.
    const QDateTime now = host.now();
    road.collector->setClock(static_cast<std::uint32_t>(DateTime_To_Seconds(now.date(), now.time())));
    road.oneWire->bus().attach(road.collector);
    return road;
}

} // namespace qv
