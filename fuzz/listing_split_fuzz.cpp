// Any bytes of a listing's data connection to the lines the tree reads: one
// line per LF (and one for a last line without it), each line the bytes
// between two LFs with one CR before the LF removed, every byte kept as one
// character.
#include "ftp/ftp_reply.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    wxArrayString lines;
    SplitListing(bytes, lines);
    std::size_t start = 0;
    std::size_t index = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string expected = bytes.substr(start, end - start);
        if (!expected.empty() && expected.back() == '\r') expected.pop_back();
        FUZZ_CHECK(index < lines.size());
        const wxString& line = lines[index];
        FUZZ_CHECK(line.length() == expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            FUZZ_CHECK(line[i].GetValue() == static_cast<unsigned char>(expected[i]));
        ++index;
        start = end + 1;
    }
    FUZZ_CHECK(index == lines.size());
    return 0;
}
