// Start-up: from the start of a fresh process to the main window on screen,
// and resident memory once the first refresh (which the Devices page starts
// by itself) is done. Each start is this binary run again as the program:
// MyApp with its own main loop, as a user starts it.
#include "app/my_app.h"
#include "app/my_frame.h"
#include "bench/bench.h"
#include "device/device_selector_ui.h"
#include "pages/page_devices.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

constexpr int kRefreshDone = 100;
// A start that hangs (a dialog, a device that never answers) ends here.
constexpr unsigned kChildLimitSeconds = 600;

struct StartResult {
    double shownAfter = -1;  // seconds from the start of the process
    long residentKiB = 0;
    long peakKiB = 0;
    long anonymousKiB = 0;
};

// Settings of a later start: the language has been chosen, so no question.
void WriteSettings() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return;
    std::ofstream(std::string(home) + "/.Varimesh") << "Language=3\n";
}

StartResult StartOnce(const std::string& self, bool waitForRefresh) {
    StartResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    const double start = bench::Now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self.c_str(), self.c_str(), "--startup-child", fd.c_str(),
              waitForRefresh ? "refresh" : "shown", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string report;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);

    std::istringstream in(report);
    double shownAt = -1;
    std::string word;
    while (in >> word) {
        if (word == "shown") in >> shownAt;
        if (word == "memory") in >> result.residentKiB >> result.peakKiB >> result.anonymousKiB;
    }
    if (shownAt > 0) result.shownAfter = shownAt - start;
    return result;
}

std::string MiB(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

}  // namespace

namespace bench {

void BenchStartUp(int repeat, const std::string& self) {
    WriteSettings();
    std::vector<double> shown;
    std::vector<double> residentWhenShown;
    for (int i = 0; i < repeat; ++i) {
        const StartResult start = StartOnce(self, false);
        if (start.shownAfter > 0) shown.push_back(start.shownAfter);
        if (start.residentKiB > 0) residentWhenShown.push_back(static_cast<double>(start.residentKiB));
        std::cerr << "bench: main window shown after " << start.shownAfter << " s\n";
    }
    const StartResult full = StartOnce(self, true);
    if (full.shownAfter > 0) shown.push_back(full.shownAfter);

    Row row;
    row.figure = "Start-up to the main window shown";
    if (shown.empty()) {
        row.note = "the program did not start";
    } else {
        row.measured = FormatSeconds(Median(shown));
    }
    Report(row);

    Row memory;
    const std::size_t deviceCount = vmlan::Devices().size();
    memory.figure = "Resident memory after the first refresh, " + std::to_string(deviceCount) +
                    (deviceCount == 1 ? " device" : " devices");
    if (full.residentKiB > 0) {
        memory.measured = MiB(full.residentKiB) + " (peak " + MiB(full.peakKiB) + ", anonymous " +
                          MiB(full.anonymousKiB) + ")";
        if (!residentWhenShown.empty())
            memory.reference = MiB(static_cast<long>(Median(residentWhenShown))) + " when the window was shown";
    } else {
        memory.note = "the first refresh did not end";
    }
    Report(memory);
}

int StartUpChild(int fd, bool waitForRefresh) {
    alarm(kChildLimitSeconds);
    int argc = 1;
    char name[] = "varimesh";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) return 2;
    // The language has been chosen; any dialog here would be a finding.
    NoDialogExpected noDialogs;

    double shownAt = -1;
    auto finish = [&]() {
        std::ostringstream out;
        char shown[64];
        std::snprintf(shown, sizeof shown, "shown %.6f\n", shownAt);
        out << shown << "memory " << ResidentKiB() << " " << PeakResidentKiB() << " "
            << AnonymousResidentKiB() << "\n";
        const std::string text = out.str();
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 3);
    };
    if (!wxTheApp->CallOnInit()) return 4;
    auto* frame = dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow());
    if (frame == nullptr) return 5;
    // Before the main loop runs: the first refresh starts when the window
    // first idles.
    frame->GetWorkbench().progressObserver = [&](int value, const wxString&) {
        // Measured once the refresh procedure has returned to the main loop.
        if (value == kRefreshDone) wxTheApp->CallAfter([&] { finish(); });
    };
    // The window is on screen when its first page draws itself.
    frame->GetDevicesPage()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        if (shownAt < 0) {
            shownAt = Now();
            if (!waitForRefresh) finish();
        }
        event.Skip();
    });
    wxTheApp->OnRun();
    return 6;
}

}  // namespace bench
