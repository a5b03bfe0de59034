// Standard output on Windows: the parent's console for the window program,
// binary mode, and UTF-16 into a console window.
#include "platform/console.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

// Older consoles refuse very long WriteConsoleW calls; 8 Ki characters is
// well inside every version's limit.
constexpr int kConsoleChunkChars = 8192;

// A standard handle that leads somewhere: a file, a pipe or a console. A
// window program started from a console without redirection has none.
bool Leads(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

HANDLE StdoutHandle() {
    const int fd = _fileno(stdout);
    return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
}

}  // namespace

bool AttachParentConsole() {
    const bool outLeads = Leads(STD_OUTPUT_HANDLE);
    const bool errLeads = Leads(STD_ERROR_HANDLE);
    if (outLeads && errLeads) return false;
    // Fails when the parent has no console (started from Explorer) or this
    // process has one already (varimesh-cli.exe).
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    if (!outLeads) std::freopen("CONOUT$", "w", stdout);
    if (!errLeads) std::freopen("CONOUT$", "w", stderr);
    return true;
}

void SetBinaryStdout() {
    const int fd = _fileno(stdout);
    if (fd >= 0) _setmode(fd, _O_BINARY);
}

void WriteStdout(const std::string& utf8) {
    std::fflush(stdout);
    const HANDLE h = StdoutHandle();
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE || !::GetConsoleMode(h, &mode) || utf8.empty()) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        return;
    }
    const int bytes = static_cast<int>(utf8.size());
    const int chars = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    if (chars <= 0) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        return;
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, &wide[0], chars);
    for (int start = 0; start < chars;) {
        int count = std::min(kConsoleChunkChars, chars - start);
        // A surrogate pair stays in one piece.
        if (start + count < chars && IS_HIGH_SURROGATE(wide[start + count - 1])) --count;
        DWORD written = 0;
        if (!::WriteConsoleW(h, wide.data() + start, static_cast<DWORD>(count), &written,
                             nullptr) ||
            written == 0) {
            return;
        }
        start += static_cast<int>(written);
    }
}

}  // namespace platform
