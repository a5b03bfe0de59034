// The workstation's copies of device files that could not be put back.
//
// Before a file on a device is replaced, it is copied to a temporary file
// here. When the new file did not arrive and the old one could not be stored
// again either (the device went away, or its answer to the delete was lost),
// that copy may be the only one left: it is moved to the user's data folder,
// where it stays until the user has no more use for it, and never deleted.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>

// <user data folder>/kept-files/<serial in hex>; "" without a data folder.
wxString DeviceKeptFilesFolder(std::int32_t serial);
// <user data folder>/kept-files/local-ftp-server, for the workstation's own
// FTP server, which has no serial number.
wxString LocalServerKeptFilesFolder();

// Moves the file at `source` into `folder` as <date>_<time>_<name> (a name
// that cannot be a file name here has those characters replaced). Returns
// the new path, or "" when it could not be moved: `source` is then left as
// it was.
wxString KeepFileInFolder(const wxString& source, const wxString& folder, const wxString& name,
                          const wxDateTime& when = wxDateTime::UNow());
