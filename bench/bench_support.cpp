// Benchmark helpers: clock, pause counter, child processes, memory, report rows.
#include "bench/bench.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

// Passed to posix_spawn so each child gets this process's environment.
extern char** environ;

// The protocol's fixed pauses all go through platform::SleepMs. The bench is
// linked with --wrap for its symbol, so every pause lands here first: the
// figures can then tell the protocol's required waiting from the program's own cost.
extern "C" void __real__ZN8platform7SleepMsEj(unsigned milliseconds);

namespace {

// The sum of every millisecond handed to the wrapped SleepMs; it is atomic because pauses may
// happen on any thread.
std::atomic<std::uint64_t> pausedMs{0};
// Empty means rows go to stdout only.
std::string reportFile;

// Returns the number after "key:" in /proc/self/status, which the kernel gives in kB; for example,
// "VmRSS:  12345 kB" gives 12345. It returns 0 when the key is absent.
long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

std::string Cell(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

// The pause is counted before it is slept, so a reading taken during a pause already includes it.
extern "C" void __wrap__ZN8platform7SleepMsEj(unsigned milliseconds) {
    pausedMs += milliseconds;
    __real__ZN8platform7SleepMsEj(milliseconds);
}

namespace bench {

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes a copy, so sorting leaves the caller's order alone; -1 means no values. For {3,1,2,10},
// middle is 2, which gives (2+3)/2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::uint64_t PausedMs() { return pausedMs.load(); }

// A copy is made because posix_spawn needs non-const char*; the pointers stay valid because args
// never grows afterwards.
int RunProgram(const std::vector<std::string>& argv) {
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] must be a full path; there is no PATH search.
    if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
    int status = 0;
    // A signal death or a wait failure gives -1, like a failed spawn.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

double TimeCurl(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-S"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const double start = Now();
    // The time includes starting the curl process.
    const int status = RunProgram(argv);
    const double elapsed = Now() - start;
    if (status != 0) {
        std::cerr << "bench: curl ended with status " << status << "\n";
        return -1;
    }
    return elapsed;
}

long ResidentKiB() { return StatusKiB("VmRSS"); }
long PeakResidentKiB() { return StatusKiB("VmHWM"); }
long AnonymousResidentKiB() { return StatusKiB("RssAnon"); }

void SetReportFile(const std::string& path) { reportFile = path; }

void Report(const Row& row) {
    std::ostringstream line;
    char ratio[32] = "-";
    if (row.ratio >= 0) std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
    std::string met = "-";
    // A target with no ratio reads "no figure"; a missed target is bolded.
    if (!row.target.empty()) met = row.ratio < 0 ? "no figure" : (row.met ? "yes" : "**no**");
    std::string figure = row.figure;
    if (!row.note.empty()) figure += " (" + row.note + ")";
    line << "| " << figure << " | " << Cell(row.measured) << " | " << Cell(row.reference) << " | "
         << ratio << " | " << Cell(row.target) << " | " << met << " |\n";
    std::cout << line.str() << std::flush;
    // Each row reopens the file in append mode, so rows from several tasks add up.
    if (!reportFile.empty()) std::ofstream(reportFile, std::ios::app) << line.str();
}

std::string FormatSeconds(double seconds) {
    char text[32];
    if (seconds < 0) return "failed";
    // Under a second shows whole milliseconds: 0.2345 gives "235 ms", while 1.5 gives "1.50 s".
    if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}

std::string FormatRate(double bytesPerSecond) {
    char text[32];
    // Decimal megabytes: 64 MiB in 2 s gives 67108864/2/1e6, shown as "34 MB/s".
    std::snprintf(text, sizeof text, "%.0f MB/s", bytesPerSecond / 1e6);
    return text;
}

}  // namespace bench
