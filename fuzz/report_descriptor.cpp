#include "platform/hid/ReportDescriptor.h"

#include <cstdint>
#include <cstdlib>

// Any report descriptor (sysfs hands over the device's own bytes) walks
// without reading past its end, and gives lengths the buffers can take.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qv::ReportLengths r = qv::reportLengths({data, size});
    if (r.input < 0 || r.input > 4097 || r.output < 0 || r.output > 4097) std::abort();
    return 0;
}
