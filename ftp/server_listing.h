// A directory of the workstation's own FTP server, read whatever server the
// technician runs: by MLSD where the server offers it, else by LIST lines in
// the Unix or MS-DOS layout (ftp/ftp_listing.h).
#pragma once

#include "ftp/ftp_client.h"
#include "ftp/ftp_listing.h"

#include <wx/string.h>

#include <vector>

// The entries of `path`, the client's current directory (after its CWD), in
// the order the server sent them. Links are given the type of their target:
// from the listing where it says, else by a CWD to the link (up to
// kListingMaxLinkLookups of them; the rest count as folders). Not ok when the
// listing failed; `ftp` is left in the directory it was in, or unusable. The
// code and failure are those of the last command sent: a link lookup that
// broke the connection after the listing came shows there.
FtpReplyResult ReadServerListing(FtpClient& ftp, const wxString& path,
                                 std::vector<ListingEntry>* entries);
