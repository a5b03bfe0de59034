// Files as the tests compare them: whole, byte for byte. Plain C++17, so the
// console and the GUI tests share it. Paths of the LAN's state directory go
// through vmlan::HostPath first (tests/support/lan.h).
#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

// The whole file, "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces the file with `bytes`.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool FileThere(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

// The content the simulator gives a file of {"size": N}: bytes 0 to 255 over
// and over, so a transfer that drops or repeats a block shows.
inline std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}
