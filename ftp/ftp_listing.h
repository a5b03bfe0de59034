// Reading directory listings and walking remote paths: the pure rules behind
// the device file tree, kept apart from the control so they can be tested
// without a display.
#pragma once

#include <wx/string.h>

#include <cstddef>

// Where the entry name starts in a LIST line: the devices pad their lines to
// column 55, a workstation FTP server to column 49.
constexpr std::size_t kDeviceListingNameColumn = 55;
constexpr std::size_t kLocalServerListingNameColumn = 49;

// An 8.3 name the device's own programs can open: upper case letters, digits
// and "_-.~", at most eight characters before one optional dot and three after
// it. ".." and the empty name pass.
bool IsShortName(const wxString& name);

struct ListingEntry {
    wxString name;
    bool isDirectory = false;
};

// One LIST line to an entry: the name is the rest of the line from `column`
// (empty for a shorter line), a leading "d" marks a directory. False for the
// entry ".", which the tree never shows.
bool ParseListingLine(const wxString& line, std::size_t column, ListingEntry* entry);

// The directory above `path`: everything before its last "/", or "/" when
// that leaves nothing ("/b:/DATA" -> "/b:", "/b:" -> "/").
wxString ParentFtpPath(const wxString& path);
// `name` inside `path` ("/d:" + "LOGS" -> "/d:/LOGS", "/" + "LOGS" -> "/LOGS").
wxString ChildFtpPath(const wxString& path, const wxString& name);
// The part of a drive path ("/a:", "/b:", "/d:" ...) below the drive, "/"
// for the drive's root.
wxString PathBelowDrive(const wxString& path);

// A CR, LF or NUL in a name sent with an FTP command would end the command
// early and let the rest run as a command of its own.
bool IsSendableFtpName(const wxString& name);
