// One search answered by a thousand devices (one simulator and its clones):
// how long the search took and how many answers it read. The search listens
// for one second after its last request, so the time is that second plus
// whatever reading the burst and the local FTP probe add.
#include "bench/bench.h"
#include "search/device_search.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr double kTargetSeconds = 1.5;

// Every device of the LAN answers once, and each clone once more.
std::size_t ExpectedAnswers() {
    std::size_t count = 0;
    for (const vmlan::Device& device : vmlan::Devices()) {
        const std::string clones = vmlan::GetDeviceKey(device.name, "search_clones");
        count += 1 + (clones.empty() || clones == "null" ? 0 : std::stoul(clones));
    }
    return count;
}

}  // namespace

namespace bench {

void BenchSearch(int repeat) {
    const std::size_t expected = ExpectedAnswers();
    std::vector<double> times;
    std::size_t fewest = expected;
    for (int i = 0; i < repeat; ++i) {
        const double start = Now();
        const SearchResult result = SearchDevices(Site());
        times.push_back(Now() - start);
        const std::size_t read = result == SearchResult::Done ? Site().devices.Count() : 0;
        fewest = std::min(fewest, read);
        std::cerr << "bench: search: " << times.back() << " s, " << read << " of " << expected
                  << " answers read (result " << result << ")\n";
    }

    char figure[64];
    std::snprintf(figure, sizeof figure, "Search, %zu answers", expected);
    Row row;
    row.figure = figure;
    const double measured = Median(times);
    row.measured = FormatSeconds(measured) + ", " + std::to_string(fewest) + " read";
    row.reference = FormatSeconds(kTargetSeconds) + " goal (1 s of it listening)";
    row.ratio = measured / kTargetSeconds;
    row.target = "<= 1.00, all read";
    row.met = fewest == expected && row.ratio <= 1.0;
    if (fewest != expected)
        row.note = "only " + std::to_string(fewest) + " of " + std::to_string(expected) + " read";
    Report(row);
}

}  // namespace bench
