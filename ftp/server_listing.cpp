// Reading a workstation FTP server's directory: MLSD or LIST, and the types of
// the links in it.
#include "ftp/server_listing.h"

#include "core/protocol.h"
#include "ftp/ftp_client.h"

#include <wx/arrstr.h>

namespace {

// MLSD where offered: its lines have one layout, fixed by RFC 3659, and say
// each entry's type. A server that offers it and then refuses it still gets
// the LIST.
bool ReadMachineListing(FtpClient& ftp, std::vector<ListingEntry>* entries) {
    wxArrayString lines;
    if (!ftp.OffersMachineListing() || !ftp.GetMachineList(lines)) return false;
    for (const wxString& line : lines) {
        ListingEntry entry;
        if (ParseMachineListingLine(line, &entry) == ListingLineKind::kEntry) {
            entries->push_back(entry);
        }
    }
    return true;
}

}  // namespace

bool ReadServerListing(FtpClient& ftp, const wxString& path, std::vector<ListingEntry>* entries) {
    entries->clear();
    if (!ReadMachineListing(ftp, entries)) {
        if (!ftp.IsUsable()) return false;
        entries->clear();
        wxArrayString lines;
        if (!ftp.GetList(lines, wxEmptyString, true)) return false;
        for (const wxString& line : lines) {
            ListingEntry entry;
            if (ParseServerListingLine(line, &entry) == ListingLineKind::kEntry) {
                entries->push_back(entry);
            }
        }
    }

    // What the listing leaves open, the server settles: a CWD into a link to
    // a folder succeeds. Paths are absolute, so the probes need no way back,
    // but the last one returns to `path` for whoever uses the connection next.
    std::size_t lookups = 0;
    bool moved = false;
    for (std::size_t index : SettleLinksWithinListing(*entries)) {
        ListingEntry& link = (*entries)[index];
        if (lookups == kListingMaxLinkLookups || !ftp.IsUsable()) {
            // Shown as a folder: opening it tries the CWD.
            link.isDirectory = true;
            continue;
        }
        ++lookups;
        link.isDirectory = ftp.ChDir(ChildFtpPath(path, link.name)).ok;
        moved = moved || link.isDirectory;
    }
    if (moved && ftp.IsUsable()) ftp.ChDir(path);
    return true;
}
