// The lines of a workstation FTP server's listing (MLSD, Unix `ls -l`, MS-DOS
// or neither), the FEAT reply that chooses between them, and the settling of
// links over a whole listing.
#include "ftp/ftp_listing.h"
#include "fuzz/fuzz_check.h"

#include <wx/tokenzr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// What every parser promises: a name comes out of the line whole (no blank
// before it unless MLSD put one there), never "." or empty.
void CheckEntry(const wxString& line, ListingLineKind kind, const ListingEntry& entry) {
    if (kind != ListingLineKind::kEntry) return;
    FUZZ_CHECK(!entry.name.empty() && entry.name != ".");
    FUZZ_CHECK(line.Find(entry.name) != wxNOT_FOUND);
    if (entry.isLink) FUZZ_CHECK(line.Find(entry.linkTarget) != wxNOT_FOUND);
    IsShortName(entry.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Listing bytes are 8-bit text, as FtpClient hands them over.
    const wxString text(reinterpret_cast<const char*>(data), wxConvISO8859_1, size);
    FUZZ_CHECK(text.length() == size);
    FeaturesOfferMachineListing(std::string(reinterpret_cast<const char*>(data), size));

    std::vector<ListingEntry> entries;
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        ListingEntry entry;
        ListingLineKind kind = ParseMachineListingLine(line, &entry);
        CheckEntry(line, kind, entry);
        if (kind == ListingLineKind::kEntry) {
            // MLSD gives the rest of the line after the facts, byte for byte.
            FUZZ_CHECK(line.EndsWith(entry.name));
            FUZZ_CHECK(!(entry.isDirectory && entry.isLink));
        }
        kind = ParseUnixListingLine(line, &entry);
        CheckEntry(line, kind, entry);
        if (kind == ListingLineKind::kEntry) {
            FUZZ_CHECK(entry.name[0] != ' ' && entry.name[0] != '\t');
            const wxString mode = wxString(line).Trim(false);
            FUZZ_CHECK(entry.isLink == mode.StartsWith("l"));
            FUZZ_CHECK(entry.isDirectory == mode.StartsWith("d"));
        }
        kind = ParseMsDosListingLine(line, &entry);
        CheckEntry(line, kind, entry);
        if (kind == ListingLineKind::kEntry) FUZZ_CHECK(!entry.isLink);
        kind = ParseServerListingLine(line, &entry);
        FUZZ_CHECK(kind != ListingLineKind::kUnknown);
        CheckEntry(line, kind, entry);
        if (kind == ListingLineKind::kEntry) entries.push_back(entry);
    }

    const std::vector<ListingEntry> before = entries;
    const std::vector<std::size_t> unsettled = SettleLinksWithinListing(entries);
    for (std::size_t i = 0; i < unsettled.size(); ++i) {
        FUZZ_CHECK(unsettled[i] < entries.size());
        FUZZ_CHECK(i == 0 || unsettled[i] > unsettled[i - 1]);
        FUZZ_CHECK(entries[unsettled[i]].isLink && !entries[unsettled[i]].isDirectory);
    }
    // Settling changes types only, and only of links.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(entries[i].name == before[i].name);
        if (!entries[i].isLink) FUZZ_CHECK(entries[i].isDirectory == before[i].isDirectory);
    }
    return 0;
}
