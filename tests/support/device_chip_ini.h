// A simulated device's CHIP.INI on the simulator's disk and the command-5
// datagrams it received, for the tests of the Device Options page and of its
// workflows (plain C++ and GoogleTest checks on top of the LAN helper).
#pragma once

#include "tests/support/lan.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vmlan {

inline std::string DeviceChipIniPath(const std::string& device) {
    return HostPath(StateDir() + "/fs/" + device + "/a:/CHIP.INI");
}

// The CHIP.INI the device holds now.
inline std::string StoredChipIni(const std::string& device) {
    std::ifstream in(DeviceChipIniPath(device), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Changes the device's CHIP.INI behind the program's back, as someone at the
// machine would (written beside and renamed: the device never serves half).
inline void ChangeStoredChipIni(const std::string& device, const std::string& bytes) {
    const std::string path = DeviceChipIniPath(device);
    {
        std::ofstream out(path + ".new", std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good()) << path;
    }
    // Windows' rename does not replace a file that is there.
    ASSERT_TRUE(wxRenameFile(path + ".new", path, true)) << path;
}

// `text` with `from` replaced by `to` (which must be there).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The texts of the command-5 datagrams the device received since `from`.
inline std::vector<std::string> CommandFiveDatagrams(const std::string& device, std::size_t from) {
    std::vector<std::string> texts;
    for (const std::string& record : LogEvents(device, "udp_recv", from)) {
        if (JsonString(record, "kind") == "cmd5") texts.push_back(JsonString(record, "text"));
    }
    return texts;
}

}  // namespace vmlan
