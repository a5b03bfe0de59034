// Seconds since construction, for the tests that check how long an operation
// took against its deadline.
#pragma once

#include <chrono>

class Stopwatch {
public:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
