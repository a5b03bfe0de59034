// Standard output on POSIX: already a byte stream, and a program started from
// a terminal always has it.
#include "platform/console.h"

#include <cstdio>

namespace platform {

bool AttachParentConsole() { return false; }

void SetBinaryStdout() {}

void WriteStdout(const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }

}  // namespace platform
