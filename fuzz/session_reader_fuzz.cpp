// Any bytes a shell may send, read with the session's token reader through the
// same stream stack as a session (minus the socket and the pause): it ends at
// the end of the bytes, and no token is empty or holds a separator.
#include "fuzz/fuzz_check.h"
#include "session/session.h"

#include <wx/mstream.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the modes of the reads, one bit per read, as
    // the log-in and the queries mix words and lines.
    const unsigned modes = data[0];
    wxMemoryInputStream bytes(data + 1, size - 1);
    SessionTokenStream limit(bytes);
    wxTextInputStream text(limit, " \t", wxConvISO8859_1);

    std::size_t tokens = 0;
    std::size_t characters = 0;
    for (;;) {
        const bool lineMode = (modes >> (tokens % 8)) & 1;
        limit.StartToken();
        wxString token;
        if (!ReadSessionToken(text, token, limit, lineMode, 0)) break;
        FUZZ_CHECK(!token.empty());
        for (wxUniChar c : token) {
            const wxUint32 value = c.GetValue();
            FUZZ_CHECK(value != 0 && value != '\n' && value != '\r');
            FUZZ_CHECK(value < 0xF0 || value > 0xFF);  // telnet codes separate
            FUZZ_CHECK(value <= 0xFF);                 // one character per byte
            if (!lineMode) FUZZ_CHECK(value != ' ');
        }
        characters += token.length();
        ++tokens;
        // Every token uses up at least one byte and a separator after it.
        FUZZ_CHECK(characters + tokens <= size);
    }
    return 0;
}
