// IPv4 addresses written a.b.c.d in tests, in network byte order as the
// platform layer and the search take them.
#pragma once

#include <cstdint>
#include <cstring>

inline std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
