// Any bytes a shell may send, through the session's own connection (its token
// reader with the size limit, the 8-bit text) and the log-in dialogue, then
// read on as a query reads its answer: it ends at the end of the bytes, a
// token never exceeds the token limit, is never empty and holds no separator,
// and every line that went out is one safe line ended by a single CR.
#include "core/device_info.h"
#include "core/protocol.h"
#include "fuzz/fuzz_check.h"
#include "session/session.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the modes of the reads after the log-in, one bit
    // per read, as the queries mix words and lines.
    const unsigned modes = data[0];
    ShellConnection shell(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    const SessionResult login =
        SessionLogInDialogue(shell, LogIn{kFactorySessionUser, kFactorySessionPassword});
    const int code = static_cast<int>(login);
    FUZZ_CHECK(code == 0 || (code >= 3 && code <= 10));
    // The user name goes out only after "Username:", the password only after
    // "Password:"; a log-in that got through sent both.
    const std::size_t sent = shell.SentLines().size();
    FUZZ_CHECK(sent <= 2);
    if (login == SessionResult::Ok) FUZZ_CHECK(sent == 2);
    if (login == SessionResult::NoUserPrompt || login == SessionResult::GreetingNotRead)
        FUZZ_CHECK(sent == 0);
    for (const std::string& line : shell.SentLines()) {
        FUZZ_CHECK(!line.empty() && line.back() == '\r');
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            FUZZ_CHECK(static_cast<unsigned char>(line[i]) >= 0x20);
    }

    std::size_t tokens = 0;
    for (;;) {
        const bool lineMode = (modes >> (tokens % 8)) & 1;
        wxString token;
        if (!(lineMode ? shell.ReadLine(token) : shell.ReadWord(token))) break;
        FUZZ_CHECK(!token.empty());
        FUZZ_CHECK(token.length() <= kSessionTokenMaxBytes);
        for (wxUniChar c : token) {
            const wxUint32 value = c.GetValue();
            FUZZ_CHECK(value != 0 && value != '\n' && value != '\r');
            FUZZ_CHECK(value < 0xF0 || value > 0xFF);  // telnet codes separate
            FUZZ_CHECK(value <= 0xFF);                 // one character per byte
            if (!lineMode) FUZZ_CHECK(value != ' ');
        }
        ++tokens;
        FUZZ_CHECK(tokens <= size);
    }
    return 0;
}
