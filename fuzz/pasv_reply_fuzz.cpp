// Any 227 reply to PASV: the port comes out of six numbers of 0-255 or the
// reply is refused; no number can overflow on the way.
#include "ftp/ftp_reply.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    std::uint16_t port = 0;
    if (ParsePassivePort(reply, &port)) {
        FUZZ_CHECK(port != 0);
        // Six numbers and five commas after the code.
        FUZZ_CHECK(size >= 4 + 11);
    }
    // Behind any text that holds no digit, a well-formed tail gives its port.
    std::string prefix;
    for (char c : reply)
        if (c < '0' || c > '9') prefix += c;
    std::uint16_t tail = 0;
    FUZZ_CHECK(ParsePassivePort("227 " + prefix + " (198,18,0,10,4,1)", &tail));
    FUZZ_CHECK(tail == 4 * 256 + 1);
    return 0;
}
