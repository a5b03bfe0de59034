// Refresh: the Devices page's Refresh (search and connection test of every
// device). One device against the time the protocol itself makes the program
// wait; more devices, tested side by side, against the time of one device.
#include "app/my_frame.h"
#include "bench/bench.h"
#include "core/device_info.h"
#include "core/protocol.h"
#include "pages/page_devices.h"
#include "session/connection_check.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/button.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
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
// Goals of a hall sharing one FTP server: when it answers, as if each device
// had its own; when it is down, within 1.5 times one device whose server is
// down.
constexpr double kSharedServerTarget = 1.15;
constexpr double kServerDownTarget = 1.5;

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

// What the devices' own FTP tests meet in a scenario.
enum class HallServer {
    Answers,    // every device's test passes (the simulator answers "FTP 1")
    Down,       // the server the devices name is switched off: "FTP 0" after a time-out
    OneClient,  // a server of the LAN that takes one client at a time
};
HallServer hallServer = HallServer::Answers;

// Devices that went through the whole test: FTP, CHIP.INI, shell and queries
// (with a server that is down, the FTP test is to fail and the rest to pass).
// The first step each of the others missed goes to standard error, so a
// shortfall can be told from a slow simulator.
std::size_t FullyTested(bool tellMissed = false) {
    std::size_t count = 0;
    std::map<std::string, std::size_t> missed;
    const bool ftpTestPasses = hallServer != HallServer::Down;
    for (const DeviceInfo& device : Site().devices) {
        const char* step = !device.ftpReachable                ? "FTP port"
                           : device.ftpLoginFailed             ? "FTP log-in"
                           : !device.chipIniLoaded             ? "CHIP.INI"
                           : device.sessionFailed              ? "shell log-in"
                           : device.ftpTestOk != ftpTestPasses ? "msg tstftp"
                           : device.rxCount < 0                ? "msg stats0"
                           : device.versionText.empty()        ? "msg ver"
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
                  << pauses.back() << " s, " << FullyTested(true) << " of " << Site().devices.Count()
                  << " devices fully tested\n";
        PumpFor(100);
    }
    if (pausedMedian != nullptr) *pausedMedian = bench::Median(pauses);
    return bench::Median(times);
}

}  // namespace

namespace bench {

void SetRefreshBaselineFile(const std::string& path) { baselineFile = path; }

namespace {

// The LAN's shared FTP servers are listed in its lan.json; an address the
// devices name that none of them has is a server that is switched off.
bool SharedServerOfTheLan(const std::string& address) {
    std::ifstream lan(vmlan::StateDir() + "/lan.json");
    const std::string text((std::istreambuf_iterator<char>(lan)), std::istreambuf_iterator<char>());
    return !address.empty() && text.find("\"" + address + "\"") != std::string::npos;
}

}  // namespace

void BenchRefreshWithSilentDevice(int repeat) {
    const std::size_t count = vmlan::Devices().size();
    char figure[96];
    std::snprintf(figure, sizeof figure, "Refresh, %zu devices, one silent after its log-in",
                  count);
    Site().firstRefreshPending = false;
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
    char figure[128];
    std::snprintf(figure, sizeof figure, "Refresh, %zu device%s", expected,
                  expected == 1 ? "" : "s");
    // More devices than addresses in the LAN: those sharing an address are
    // tested one after the other, as one host.
    if (addresses < expected)
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices on %zu addresses", expected,
                      addresses);
    // Which FTP server the devices' own tests meet: one of their own each,
    // none, one they share (that answers them all, is down, or takes one
    // client at a time).
    const std::vector<vmlan::Device> lan = vmlan::Devices();
    const std::string server =
        lan.empty() ? "null" : vmlan::GetDeviceKey(lan.front().name, "ftp_server_ip");
    const bool connects =
        !lan.empty() && vmlan::GetDeviceKey(lan.front().name, "tstftp_connect") == "true";
    hallServer = HallServer::Answers;
    std::string timeoutMs;
    if (connects) {
        const std::string address = server.size() > 2 ? server.substr(1, server.size() - 2) : "";
        hallServer = SharedServerOfTheLan(address) ? HallServer::OneClient : HallServer::Down;
        timeoutMs = vmlan::GetDeviceKey(lan.front().name, "tstftp_timeout_ms");
    }
    const double failingTestSeconds = std::atof(timeoutMs.c_str()) / 1000;
    if (hallServer == HallServer::Down && expected == 1)
        std::snprintf(figure, sizeof figure,
                      "Refresh, 1 device whose FTP server is down (%.0f s per failing test)",
                      failingTestSeconds);
    else if (hallServer == HallServer::Down)
        std::snprintf(figure, sizeof figure,
                      "Refresh, %zu devices sharing an FTP server that is down (%.0f s per "
                      "failing test)",
                      expected, failingTestSeconds);
    else if (hallServer == HallServer::OneClient)
        std::snprintf(figure, sizeof figure,
                      "Refresh, %zu devices sharing an FTP server that takes one client at a time",
                      expected);
    else if (server == "\"\"" || server.empty())
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices naming no FTP server", expected);
    else if (server != "null")
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices, each naming its own FTP server",
                      expected);
    else if (expected > 1)
        std::snprintf(figure, sizeof figure, "Refresh, %zu devices sharing one FTP server",
                      expected);
    // A hall whose server is down is measured against one device whose
    // server is down: one device's test and one failure.
    const std::string baseline =
        baselineFile.empty() || hallServer != HallServer::Down ? baselineFile
                                                               : baselineFile + ".server-down";

    // The page would start its first search by itself; here every refresh is
    // a click on the button, timed from the click to the end of the handler.
    Site().firstRefreshPending = false;
    MyFrame* frame = OpenMainFrame();
    PumpFor(200);

    std::size_t tested = expected;
    double paused = 0;
    const double measured = MedianRefresh(frame, repeat, figure, &tested, &paused);
    if (Site().devices.Count() != expected) tested = 0;
    const long anonymousKiB = AnonymousResidentKiB();
    const long peakKiB = PeakResidentKiB();
    CloseMainFrame(frame);

    Row row;
    row.figure = figure;
    row.measured = FormatSeconds(measured);
    if (expected == 1 && hallServer == HallServer::Down) {
        // The measure of a hall whose server is down.
        const double required = RequiredWaitSeconds(expected) + failingTestSeconds;
        row.reference = FormatSeconds(required) + " required waits and the failing test";
        row.ratio = measured / required;
        if (!baseline.empty()) std::ofstream(baseline) << measured << "\n";
    } else if (expected == 1) {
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
        if (!baseline.empty()) std::ifstream(baseline) >> oneDevice;
        double target = TargetAgainstOneDevice(expected);
        // A hall sharing one server that answers: nobody waits for anybody.
        if (hallServer == HallServer::Answers && server == "null" && expected >= 100)
            target = kSharedServerTarget;
        if (hallServer == HallServer::Down) target = kServerDownTarget;
        // One at a time is what such a server takes: the goal is that every
        // device passes, not a time.
        if (hallServer == HallServer::OneClient) target = 0;
        char goal[48];
        std::snprintf(goal, sizeof goal,
                      hallServer == HallServer::Down ? "<= %.2f x 1 device, server down"
                                                     : "<= %.2f x 1 device",
                      target);
        if (target > 0) row.target = goal;
        if (hallServer == HallServer::OneClient) row.target = "every device passes its FTP test";
        if (oneDevice > 0) {
            row.reference = (hallServer == HallServer::Down ? "1 device, server down "
                                                            : "1 device ") +
                            FormatSeconds(oneDevice) + "; " +
                            std::to_string(ParallelDeviceTests()) + " at a time";
            row.ratio = measured / oneDevice;
            row.met = target > 0 && row.ratio <= target;
            if (hallServer == HallServer::OneClient) row.met = true;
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
