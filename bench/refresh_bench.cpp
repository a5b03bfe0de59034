// Refresh: the Devices page's Refresh (search and connection test of every
// device). One device against the time the protocol itself makes the program
// wait; more devices, tested side by side, against the time of one device.
#include "app/my_frame.h"
#include "bench/bench.h"
#include "core/device_info.h"
#include "device/page_devices.h"
#include "session/device_test.h"
#include "core/protocol.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/button.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

namespace {

// The search listens for one second after its last request, however many
// devices answer (a wait on the socket, not a pause).
constexpr double kSearchWindowMs = 1000;
// Per device that answers on FTP: one FTP session and six shell log-ins (the
// log-in test and five queries), each after a 400 ms pause ...
constexpr double kLogInsPerDevice = 7;
constexpr double kPauseBeforeLogInMs = 400;
// ... and a 10 ms pause before every token the shell's answers are read in,
// as the simulator answers: each log-in 7 ("@CHIP-RTOS", "Telnet",
// "Username:", the user's echo, "Password:", "***", "User logged in"), each
// command's echo 1, then FTP test 2, statistics 6, version 4 (banner line and
// three words), RTOS version 2 lines, boot file 3 lines.
constexpr double kTokenReadsPerDevice = 7 + (7 + 1 + 2) + (7 + 1 + 6) + (7 + 1 + 4) +
                                        (7 + 1 + 2) + (7 + 1 + 3);
constexpr double kTokenPauseMs = 10;
constexpr double kTarget = 1.10;

// The pauses the connection test makes.
double RequiredPausesSeconds(std::size_t deviceCount) {
    const double perDeviceMs =
        kLogInsPerDevice * kPauseBeforeLogInMs + kTokenReadsPerDevice * kTokenPauseMs;
    return static_cast<double>(deviceCount) * perDeviceMs / 1000;
}

double RequiredWaitSeconds(std::size_t deviceCount) {
    return kSearchWindowMs / 1000 + RequiredPausesSeconds(deviceCount);
}

void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

std::string baselineFile;

// Goals for many devices against one: all of them side by side, so twenty
// within 1.15 times one device, a hundred within 1.5 times, a thousand (more
// than the pool takes at once) within three times.
double TargetAgainstOneDevice(std::size_t devices) {
    if (devices >= 1000) return 3.0;
    if (devices >= 100) return 1.5;
    if (devices >= 20) return 1.15;
    return 0;
}

// A LAN device with search_clones answers for that many more devices (with
// clone_addresses, spread over addresses of its own).
std::size_t ExpectedDevices(std::size_t* addresses) {
    std::size_t count = 0;
    *addresses = 0;
    for (const vmlan::Device& device : vmlan::Devices()) {
        const std::string clones = vmlan::GetDeviceKey(device.name, "search_clones");
        const std::string extra = vmlan::GetDeviceKey(device.name, "clone_addresses");
        count += 1 + static_cast<std::size_t>(std::max(0L, std::atol(clones.c_str())));
        *addresses += 1 + static_cast<std::size_t>(std::max(0L, std::atol(extra.c_str())));
    }
    return count;
}

std::string MiB(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

// Memory once the refreshes of many devices are over (the window still
// open): anonymous (heap and stacks) against its goal of 40 MiB, and the peak.
void ReportMemory(std::size_t count, long anonymousKiB, long peakKiB) {
    constexpr long kAnonymousGoalKiB = 40 * 1024;
    bench::Row row;
    row.figure = "Memory after the refresh of " + std::to_string(count) + " devices";
    row.measured = "anonymous " + MiB(anonymousKiB) + ", peak resident " + MiB(peakKiB);
    row.reference = std::to_string(ParallelDeviceTests()) + " threads of " +
                    std::to_string(kDeviceTestStackBytes / 1024) + " KiB stack at most";
    if (count <= 100) {
        row.target = "anonymous < 40 MiB";
        row.ratio = static_cast<double>(anonymousKiB) / kAnonymousGoalKiB;
        row.met = anonymousKiB < kAnonymousGoalKiB;
    }
    bench::Report(row);
}

// Devices that went through the whole test: FTP, CHIP.INI, shell and queries.
// The first step each of the others missed goes to standard error, so a
// shortfall can be told from a slow simulator.
std::size_t FullyTested(bool tellMissed = false) {
    std::size_t count = 0;
    std::map<std::string, std::size_t> missed;
    for (const DeviceInfo& device : devices) {
        const char* step = !device.ftpReachable                ? "FTP port"
                           : device.ftpLoginFailed             ? "FTP log-in"
                           : !device.chipIniLoaded             ? "CHIP.INI"
                           : device.sessionFailed              ? "shell log-in"
                           : !device.ftpTestOk                 ? "msg tstftp"
                           : device.rtosVersion.empty()        ? "ver"
                           : device.bootFileSearch.result != BootFileResult::Found ? "dir"
                                                                                   : nullptr;
        if (step == nullptr)
            ++count;
        else
            ++missed[step];
    }
    if (tellMissed)
        for (const auto& [step, n] : missed)
            std::cerr << "bench: " << n << " device(s) missed at " << step << "\n";
    return count;
}

// Clicks Refresh `repeat` times; the median seconds from the click to the
// end of the handler (the dialog closed).
double MedianRefresh(MyFrame* frame, int repeat, const char* figure, std::size_t* tested,
                     double* pausedMedian) {
    std::vector<double> times;
    std::vector<double> pauses;
    for (int i = 0; i < repeat; ++i) {
        const std::uint64_t pausedBefore = bench::PausedMs();
        const double start = bench::Now();
        Click(frame->GetDevicesPage()->GetRefreshButton());
        times.push_back(bench::Now() - start);
        pauses.push_back(static_cast<double>(bench::PausedMs() - pausedBefore) / 1000);
        *tested = std::min(*tested, FullyTested());
        std::cerr << "bench: " << figure << ": " << times.back() << " s, paused "
                  << pauses.back() << " s, " << FullyTested(true) << " of " << devices.Count()
                  << " devices fully tested\n";
        PumpFor(100);
    }
    if (pausedMedian != nullptr) *pausedMedian = bench::Median(pauses);
    return bench::Median(times);
}

}  // namespace

namespace bench {

void SetRefreshBaselineFile(const std::string& path) { baselineFile = path; }

void BenchRefreshWithSilentDevice(int repeat) {
    const std::size_t count = vmlan::Devices().size();
    char figure[96];
    std::snprintf(figure, sizeof figure, "Refresh, %zu devices, one silent after its log-in",
                  count);
    firstRefreshPending = false;
    MyFrame* frame = OpenMainFrame();
    PumpFor(200);
    std::size_t tested = count;
    const double measured = MedianRefresh(frame, repeat, figure, &tested, nullptr);
    CloseMainFrame(frame);

    Row row;
    row.figure = figure;
    row.measured = FormatSeconds(measured);
    // What the silent device costs: one session time-out after its log-in.
    row.reference = FormatSeconds(kSessionTimeoutSeconds) + " session time-out";
    constexpr double kGoalSeconds = 25;
    row.target = "<= 25 s";
    row.ratio = measured / kGoalSeconds;
    row.met = measured <= kGoalSeconds && tested + 1 >= count;
    if (tested + 1 < count)
        row.note = "only " + std::to_string(tested) + " of the " + std::to_string(count - 1) +
                   " healthy devices fully tested";
    Report(row);
}

void BenchRefresh(int repeat) {
    std::size_t addresses = 0;
    const std::size_t expected = ExpectedDevices(&addresses);
    char figure[96];
    std::snprintf(figure, sizeof figure, "Refresh, %zu device%s", expected,
                  expected == 1 ? "" : "s");
    // More devices than addresses in the LAN: those sharing an address are
    // tested one after the other, as one host.
    if (addresses < expected)
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices on %zu addresses", expected,
                      addresses);
    // Devices naming FTP servers of their own are asked "msg tstftp" side by
    // side; the others share one server and take turns.
    // Devices naming no server wait for nobody either.
    const std::vector<vmlan::Device> lan = vmlan::Devices();
    const std::string server =
        lan.empty() ? "null" : vmlan::GetDeviceKey(lan.front().name, "ftp_server_ip");
    if (server == "\"\"" || server.empty())
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices naming no FTP server", expected);
    else if (server != "null")
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices, each naming its own FTP server",
                      expected);

    // The page would start its first search by itself; here every refresh is
    // a click on the button, timed from the click to the end of the handler.
    firstRefreshPending = false;
    MyFrame* frame = OpenMainFrame();
    PumpFor(200);

    std::size_t tested = expected;
    double paused = 0;
    const double measured = MedianRefresh(frame, repeat, figure, &tested, &paused);
    if (devices.Count() != expected) tested = 0;
    const long anonymousKiB = AnonymousResidentKiB();
    const long peakKiB = PeakResidentKiB();
    CloseMainFrame(frame);

    Row row;
    row.figure = figure;
    row.measured = FormatSeconds(measured);
    if (expected == 1) {
        // One device: against the pauses and the search window the protocol
        // requires; kept as the measure for the runs with more devices.
        row.target = "<= 1.10";
        const double required = RequiredWaitSeconds(expected);
        row.reference = FormatSeconds(required) + " required waits";
        const double requiredPauses = RequiredPausesSeconds(expected);
        // The count above is what the protocol asks for with the simulator's
        // answers; if the program paused otherwise, say so beside it.
        if (paused > requiredPauses + 0.005 || paused < requiredPauses - 0.005)
            row.reference += ", " + FormatSeconds(paused) + " paused";
        row.ratio = measured / required;
        row.met = row.ratio <= kTarget;
        if (!baselineFile.empty()) std::ofstream(baselineFile) << measured << "\n";
    } else {
        double oneDevice = 0;
        if (!baselineFile.empty()) std::ifstream(baselineFile) >> oneDevice;
        const double target = TargetAgainstOneDevice(expected);
        char goal[32];
        std::snprintf(goal, sizeof goal, "<= %.2f x 1 device", target);
        if (target > 0) row.target = goal;
        if (oneDevice > 0) {
            row.reference = "1 device " + FormatSeconds(oneDevice) + "; " +
                            std::to_string(ParallelDeviceTests()) + " at a time";
            row.ratio = measured / oneDevice;
            row.met = target > 0 && row.ratio <= target;
        } else {
            row.reference = std::to_string(ParallelDeviceTests()) + " at a time";
            row.note = "no one-device time to compare with";
        }
    }
    if (tested != expected) {
        row.note = "only " + std::to_string(tested) + " of " + std::to_string(expected) +
                   " devices fully tested";
        row.met = false;
    }
    Report(row);
    if (expected >= 100) ReportMemory(expected, anonymousKiB, peakKiB);
}

}  // namespace bench
