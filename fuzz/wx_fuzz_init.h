// Shared start-up of every fuzz target (wx_fuzz_init.cpp).
#pragma once

#include <cstddef>

// Messages the library has logged so far. Protocol code must not log: in the
// program a logged error turns into a message box the user did not ask for.
std::size_t LibraryLogCount();
