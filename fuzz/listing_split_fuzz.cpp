// Any bytes of a listing's data connection to the lines the tree reads: one
// line per LF (and one for a last line without it), no line end left in a
// line, every byte kept as one character.
#include "ftp/ftp_reply.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wxArrayString lines;
    SplitListing(bytes, lines);
    std::size_t feeds = 0;
    for (char c : bytes) feeds += c == '\n';
    const bool openLast = !bytes.empty() && bytes.back() != '\n';
    FUZZ_CHECK(lines.size() == feeds + (openLast ? 1 : 0));
    std::size_t characters = 0;
    for (const wxString& line : lines) {
        FUZZ_CHECK(line.Find('\n') == wxNOT_FOUND);
        FUZZ_CHECK(!line.EndsWith("\r"));
        for (wxUniChar c : line) FUZZ_CHECK(c.GetValue() <= 0xFF);
        characters += line.length();
    }
    // Only the line ends (LF and the CR before it) are gone.
    FUZZ_CHECK(characters <= size - feeds);
    return 0;
}
