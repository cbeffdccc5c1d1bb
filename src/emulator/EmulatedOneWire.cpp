#include "emulator/EmulatedOneWire.h"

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

EmulatedCollectorRoad makeEmulatedSampleCollector(const Clock& clock) {
    EmulatedCollectorRoad road;
    road.oneWire = std::make_unique<EmulatedOneWire>();
    road.collector = Vq21Collector::fromImage(sampleNightRoundImage(), clock);
    road.oneWire->bus().attach(road.collector);
    return road;
}

} // namespace qv
