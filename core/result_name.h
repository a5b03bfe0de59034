// Results print as name and number in logs and test failure messages.
#pragma once

#include <ostream>
#include <type_traits>
#include <utility>

// For every result enum that has a ToString beside it (found where the enum
// is declared, so the headers declare ToString only).
template <typename Result, typename = std::enable_if_t<std::is_enum_v<Result>>,
          typename = decltype(ToString(std::declval<Result>()))>
std::ostream& operator<<(std::ostream& out, Result result) {
    return out << ToString(result) << " (" << static_cast<int>(result) << ')';
}
