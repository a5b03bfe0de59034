// Any line of a LIST answer, from a device (name at column 55) or from a
// workstation server (column 49), to the entry the tree shows and its mark.
#include "ftp/ftp_listing.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Listing bytes are 8-bit text, as FtpClient::GetList hands them over.
    const wxString line(reinterpret_cast<const char*>(data), wxConvISO8859_1, size);
    FUZZ_CHECK(line.length() == size);
    for (std::size_t column : {kDeviceListingNameColumn, kLocalServerListingNameColumn}) {
        ListingEntry entry;
        const bool shown = ParseListingLine(line, column, &entry);
        FUZZ_CHECK(shown == (entry.name != "."));
        // The name is the line's tail, byte for byte: nothing trimmed or lost.
        FUZZ_CHECK(entry.name.length() == (size > column ? size - column : 0));
        FUZZ_CHECK(line.EndsWith(entry.name));
        FUZZ_CHECK(entry.isDirectory == (size > 0 && data[0] == 'd'));
        IsShortName(entry.name);
        // A name taken from a listing goes back into commands (RETR, DELE):
        // it may be refused, never cut.
        if (IsSendableFtpName(entry.name)) {
            for (wxUniChar c : entry.name) FUZZ_CHECK(c != '\r' && c != '\n' && c != wxUniChar(0));
        }
    }
    return 0;
}
