// Connection test of one or all devices of the registry.
#pragma once

#include "core/device_info.h"
#include "core/progress.h"

#include <cstdint>

// How many devices are tested at once. Each device's test is mostly waiting
// (pauses the devices need, then their answers), so the work of many fits on
// one core; 16 keeps the sockets open at any moment (two per device at most)
// and the threads few. See README, Performance, for the measurements.
constexpr unsigned kParallelDeviceTests = 16;

// Tests `device` (a copy of a record) under the calling thread's cancel token,
// if any. True when the test ran to its end; false when it was cancelled on
// the way (the copy is then half-filled and no result).
bool TestDeviceRecord(DeviceInfo& device);

// Tests one registry record on the calling thread.
void TestDevice(std::int32_t serial);

// Serial 0 tests every device of the registry, up to ParallelDeviceTests()
// at once, and writes each finished record back into the registry on the
// calling thread. Progress (DevicesTested, k of n) moves from 20 to 100 as
// devices finish; when the sink reports a cancel, the test stops within a
// second and the devices not finished keep their untested records.
// Any other serial tests that device alone, without progress.
void TestAllDevices(std::int32_t serial, ProgressSink* progress);

// The pool size (kParallelDeviceTests unless changed); 1 gives a strictly
// sequential test through the same code. For tests and benchmarks.
unsigned ParallelDeviceTests();
void SetParallelDeviceTests(unsigned count);
