// Connection test of one or all devices of the registry.
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"
#include "core/progress.h"
#include "session/device_queries.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// How many devices are tested at once: every device found, up to what the
// machine holds. Each device's test is mostly waiting (pauses the devices
// need, then their answers), so the work of hundreds fits on one core; what
// runs out first is sockets (up to kSocketsPerDeviceTest open at once for
// each device, all of them waited on with select()) and threads. Past this
// many the threads cost more than the waits they overlap save: a hall bigger
// than that is tested in rounds. See README, Performance, for measurements.
constexpr unsigned kMostParallelDeviceTests = 256;
// A device's test holds at most this many sockets at once: the FTP control
// and data connections beside the probe of the next port, or a shell session.
constexpr unsigned kSocketsPerDeviceTest = 3;
// Sockets and files kept for everything else the program has open (the
// window system's connection, the search's sockets, log and settings files).
constexpr unsigned kSocketsKeptForTheRest = 96;
// Stack of each tester thread: a device's test needs a few tens of KiB (no
// large buffers on the stack); a sanitizer's runtime needs more.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDeviceTestStackBytes = 2 * 1024 * 1024;
#else
constexpr std::size_t kDeviceTestStackBytes = 256 * 1024;
#endif

// Tests `device` (a copy of a record) at `access` under the calling thread's
// cancel token, if any. True when the test ran to its end; false when it was cancelled on
// the way (the copy is then half-filled and no result). `ftpTest`, when
// given, gets the answer of the device's own FTP test if it was asked.
bool TestDeviceRecord(DeviceInfo& device, const DeviceAccess& access,
                      std::optional<FtpTestResult>* ftpTest = nullptr);

// Tests one record of `devices` on the calling thread, with the site's
// log-ins.
void TestDevice(DeviceSet& devices, const DeviceLogIns& logIns, std::int32_t serial);

// Serial 0 tests every device of `devices`, each with the site's log-ins, up
// to ParallelDeviceTests() at once, and writes each finished record back into
// `devices` on the calling thread. Every device is asked its FTP test at once; then, for a
// server that passed the test of some devices and failed that of others, the
// devices it failed are asked again, one at a time per server, each on a
// session of its own opened when its turn has come. A server that failed
// every device naming it is down, not busy: nobody is asked again. Progress (DevicesTested, k of n) moves from 20 to 100 as
// devices finish; when the sink reports a cancel, the test stops within a
// second and the devices not finished keep their untested records.
// Any other serial tests that device alone, without progress.
void TestAllDevices(DeviceSet& devices, const DeviceLogIns& logIns, std::int32_t serial,
                    ProgressSink* progress);

// How many devices the machine can test at once: kMostParallelDeviceTests,
// or fewer when the process may not hold their sockets (it raises its
// open-file limit as far as it may, once).
unsigned MachineParallelDeviceTests();
// The pool size: the smaller of the machine's limit and the one set here (the
// settings may lower it; 0 sets none). 1 gives a strictly sequential test
// through the same code.
unsigned ParallelDeviceTests();
void SetParallelDeviceTests(unsigned count);
