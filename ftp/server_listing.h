// A directory of the workstation's own FTP server, read whatever server the
// technician runs: by MLSD where the server offers it, else by LIST lines in
// the Unix or MS-DOS layout (ftp/ftp_listing.h).
#pragma once

#include "ftp/ftp_listing.h"

#include <wx/string.h>

#include <vector>

class FtpClient;

// The entries of `path`, the client's current directory (after its CWD), in
// the order the server sent them. Links are given the type of their target:
// from the listing where it says, else by a CWD to the link (up to
// kListingMaxLinkLookups of them; the rest count as folders). False when the
// listing failed; `ftp` is left in the directory it was in, or unusable.
bool ReadServerListing(FtpClient& ftp, const wxString& path, std::vector<ListingEntry>* entries);
