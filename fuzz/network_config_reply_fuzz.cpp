// Any datagram on port 8003 while command 5 waits: only a reply of the right
// device with command 5 and a known outcome ends the wait.
#include "config/network_config.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kUntouched = 42;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first four bytes choose the serial waited for, so that the fuzzer
    // also meets negative and large serials; the rest is the datagram.
    std::int32_t serial = 0x1A2B;
    if (size >= sizeof serial) {
        std::memcpy(&serial, data, sizeof serial);
        data += sizeof serial;
        size -= sizeof serial;
    }
    int outcome = kUntouched;
    const bool matched = ParseNetworkConfigReply(reinterpret_cast<const char*>(data), size,
                                                 serial, &outcome);
    if (matched) {
        FUZZ_CHECK(outcome == 1 || outcome == -1 || outcome == 0);
    } else {
        FUZZ_CHECK(outcome == kUntouched);
    }
    return 0;
}
