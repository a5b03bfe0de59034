// Benchmark driver for bench/run.sh. Runs inside the virtual LAN under Xvfb:
//
//   varimesh_bench [--out PART.md] [--repeat N] TASK...
//
// Tasks: startup (fresh processes of the program), refresh (the Devices page's
// Refresh against the LAN's devices), files (transfers and a large listing
// through the Drag and Drop page's file tree), search (one search answered by
// every device of the LAN, many of them clones). Each appends its table rows to
// PART.md. The exit code says whether the driver could run, never whether a
// figure met its target.
#include "bench/bench.h"
#include "session/connection_check.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRepeat = 3;

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

int Usage() {
    std::cerr << "usage: varimesh_bench [--out PART.md] [--repeat N] startup|refresh|files|search...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0)
        return bench::StartUpChild(std::atoi(argv[2]), std::strcmp(argv[3], "refresh") == 0);

    int repeat = kDefaultRepeat;
    std::vector<std::string> tasks;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            bench::SetReportFile(argv[++i]);
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--parallel" && i + 1 < argc) {
            // How many devices the connection test takes at once (for
            // measuring the pool size; the program's own is fixed).
            SetParallelDeviceTests(static_cast<unsigned>(std::max(1, std::atoi(argv[++i]))));
        } else if (arg == "--baseline" && i + 1 < argc) {
            bench::SetRefreshBaselineFile(argv[++i]);
        } else if (arg == "startup" || arg == "refresh" || arg == "files" ||
                   arg == "search" || arg == "refresh-silent") {
            tasks.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (tasks.empty()) return Usage();
    // Everything here talks to device ports: only ever inside the virtual LAN.
    if (!vmlan::Active()) {
        std::cerr << "varimesh_bench: run it through tests/lan/lan (see bench/run.sh)\n";
        return 2;
    }

    // Start-up measures fresh processes; it runs before this one starts wx.
    for (const std::string& task : tasks) {
        if (task == "startup") bench::BenchStartUp(repeat, "/proc/self/exe");
    }

    bool gui = false;
    for (const std::string& task : tasks) gui = gui || task != "startup";
    if (!gui) return 0;

    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "varimesh_bench: no display\n";
        return 2;
    }
    {
        // A dialog nobody scripted is cancelled instead of blocking the run.
        NoDialogExpected noDialogs;
        for (const std::string& task : tasks) {
            if (task == "refresh") bench::BenchRefresh(repeat);
            if (task == "refresh-silent") bench::BenchRefreshWithSilentDevice(repeat);
            if (task == "files") bench::BenchFileExchange(repeat);
            if (task == "search") bench::BenchSearch(repeat);
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
