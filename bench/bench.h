// Benchmark driver: shared helpers and the measurements it can run.
//
// Every measurement runs inside the virtual LAN against the simulator and
// appends rows of a Markdown table (figure, Varimesh, reference, ratio,
// target, met) to the part file named by --out; bench/run.sh puts the parts
// together. A figure that misses its target is reported, never a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// --- clock and statistics -----------------------------------------------------

// Seconds on the system-wide monotonic clock (comparable between processes).
double Now();
double Median(std::vector<double> values);

// Milliseconds the program has spent in its fixed protocol pauses so far
// (every platform::SleepMs call of this process; the link wraps it).
std::uint64_t PausedMs();

// --- processes ------------------------------------------------------------------

// Runs a program (argv[0] is a path) and waits; the exit status, or -1.
int RunProgram(const std::vector<std::string>& argv);
// Wall time of one run of curl with these arguments (after the common
// "-s -S"), or a negative value when curl failed.
double TimeCurl(const std::vector<std::string>& arguments);

// Resident, peak resident and anonymous resident memory (heap and other
// private memory, no mapped files) of this process in KiB (0 when unknown).
long ResidentKiB();
long PeakResidentKiB();
long AnonymousResidentKiB();

// --- report -------------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string measured;   // what Varimesh took
    std::string reference;  // what it is compared with
    double ratio = -1;      // < 0: no ratio
    std::string target;     // e.g. "<= 1.10"; empty: no target
    bool met = false;
    std::string note;       // why a row has no figure, or what it includes
};
// Appends one table row to the part file (or stdout when none was given).
void Report(const Row& row);
void SetReportFile(const std::string& path);

std::string FormatSeconds(double seconds);
std::string FormatRate(double bytesPerSecond);

// --- measurements -----------------------------------------------------------------
// Each runs inside an initialised wxApp (except the start-up one, which starts
// processes of its own) and reports its rows.

// Refresh of the Devices page, `repeat` times, against the devices of the LAN.
// With one device its median is kept in the baseline file (if one was set);
// with more, the row compares against that one-device time.
void BenchRefresh(int repeat);
void SetRefreshBaselineFile(const std::string& path);
// Five devices, one whose shell goes silent after its log-in: from the click
// to the closed dialog.
void BenchRefreshWithSilentDevice(int repeat);
// Through the Drag and Drop page's file tree, each beside curl: 64 MiB Save
// as, 64 MiB drop, and SetPath to a directory of 5,000 entries.
void BenchFileExchange(int repeat);

// One search answered by every device of the LAN (clones included): its time
// and how many answers it read, `repeat` times.
void BenchSearch(int repeat);

// Start-up of the program in fresh processes: time to the main window shown
// (`repeat` starts), and resident memory after the first refresh (one more
// start). Runs before this process initialises wxWidgets.
void BenchStartUp(int repeat, const std::string& self);
// The child side: starts MyApp, reports to `fd`, and returns the exit code.
int StartUpChild(int fd, bool waitForRefresh);

}  // namespace bench
