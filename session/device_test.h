// Connection test of one or all devices of the registry.
#pragma once

#include "core/progress.h"

#include <cstdint>

void TestDevice(std::int32_t serial);
// Serial 0 tests every device in registry order, reporting progress from 20 in
// steps of 80 / count; any other serial tests that device alone.
void TestAllDevices(std::int32_t serial, ProgressSink* progress);
