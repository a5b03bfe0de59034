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
FtpReplyResult ReadMachineListing(FtpClient& ftp, std::vector<ListingEntry>* entries) {
    wxArrayString lines;
    FtpReplyResult read = ftp.OffersMachineListing();
    if (read) read = ftp.GetMachineList(lines);
    if (!read) return read;
    for (const wxString& line : lines) {
        ListingEntry entry;
        if (ParseMachineListingLine(line, &entry) == ListingLineKind::kEntry) {
            entries->push_back(entry);
        }
    }
    return read;
}

}  // namespace

FtpReplyResult ReadServerListing(FtpClient& ftp, const wxString& path,
                                 std::vector<ListingEntry>* entries) {
    entries->clear();
    FtpReplyResult last = ReadMachineListing(ftp, entries);
    if (!last) {
        if (!ftp.IsUsable()) return last;
        entries->clear();
        wxArrayString lines;
        last = ftp.GetList(lines, wxEmptyString, true);
        if (!last) return last;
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
        last = ftp.ChDir(ChildFtpPath(path, link.name));
        link.isDirectory = last.ok;
        moved = moved || link.isDirectory;
    }
    if (moved && ftp.IsUsable()) last = ftp.ChDir(path);
    last.ok = true;
    return last;
}
