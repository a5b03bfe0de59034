// GoogleTest checks on top of the LAN helper, shared by the protocol tests.
#pragma once

#include "tests/support/lan.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// For a test file of plain TESTs, registered once in it: outside the virtual
// LAN the run fails at once and says how to start it, instead of letting each
// case time out against addresses nobody has.
class InVirtualLan : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan"; }
};

// A device configuration change for one block; a simulator that does not take
// it fails the test instead of leaving it to run against the old behaviour.
class Scoped {
public:
    Scoped(const char* device, std::vector<std::pair<std::string, std::string>> keys)
        : config_(device, std::move(keys)) {
        EXPECT_TRUE(config_.ok()) << "simulator " << device << " did not take the keys";
    }

private:
    vmlan::ScopedDeviceConfig config_;
};
