// Reading directory listings and walking remote paths: the pure rules behind
// the device file tree, kept apart from the control so they can be tested
// without a display.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

// Where the entry name starts in a LIST line: the devices pad their lines to
// column 55; the shell's listing of the FTP server a device uses puts it at
// column 49, and so do some workstation servers (the last resort of
// ParseServerListingLine, after the layouts it knows).
constexpr std::size_t kDeviceListingNameColumn = 55;
constexpr std::size_t kLocalServerListingNameColumn = 49;

// An 8.3 name the device's own programs can open: upper case letters, digits
// and "_-.~", at most eight characters before one optional dot and three after
// it. ".." and the empty name pass.
bool IsShortName(const wxString& name);

struct ListingEntry {
    wxString name;
    bool isDirectory = false;
    // Size in bytes and date as the listing gives them (the date as written
    // there, "Dec 13 12:36"), for the replace question and a transfer's
    // total; -1 and empty when the line does not tell.
    long long size = -1;
    wxString modified;
    // A symbolic link: isDirectory then only says whether its target is known
    // to be a directory. `linkTarget` is what the listing names (may be empty).
    bool isLink = false;
    wxString linkTarget;
};

// One LIST line to an entry: the name is the rest of the line from `column`
// (empty for a shorter line), a leading "d" marks a directory. False for the
// entry ".", which the tree never shows. Before the column the devices write
// "-rw-rw-rw- 1 root root       1234 Dec 13 12:36": size and date are taken
// from there when the fields have that shape.
bool ParseListingLine(const wxString& line, std::size_t column, ListingEntry* entry);

// A whole listing as it came over the wire (ISO-8859-1 bytes, CR LF or LF
// line ends) to its entries in one pass, lines cut at `column` as
// ParseListingLine does; "." is left out.
void ParseColumnListing(const std::string& bytes, std::size_t column,
                        std::vector<ListingEntry>* entries);

// What a listing says, in one string that does not depend on the order of
// its lines: names, types, sizes and dates; ".." left out. Two folders with
// the same fingerprint list the same entries (a link leading back lists the
// folder it leads to).
wxString ListingFingerprint(const std::vector<ListingEntry>& entries);

// Byte-wise order of names, the order the tree shows them in.
bool ListingNameLess(const ListingEntry& a, const ListingEntry& b);

// A workstation's FTP server is whatever the technician's computer runs
// (IIS, FileZilla Server, vsftpd, ...): its lines are parsed, never cut at a
// column. Each parser says whether the line was its layout at all, so the
// next one can try.
enum class ListingLineKind {
    kEntry,    // `entry` holds a name to show
    kSkip,     // the layout's own line that names no entry: ".", a "total" line
    kUnknown,  // not this layout
};

// One line of an MLSD answer: "type=dir;size=0;modify=...; name". The name is
// everything after the first blank, exactly; cdir and pdir entries are skipped.
ListingLineKind ParseMachineListingLine(const wxString& line, ListingEntry* entry);
// One line in the layout of Unix `ls -l`, with fields of any width:
// "drwxr-xr-x 2 owner group 4096 Dec 13 12:36 name", the date also as
// "Dec 13  2025" or "2025-12-13 12:36". Blanks inside the name are kept, the
// blanks before it are not; a link's " -> target" goes to `linkTarget`.
ListingLineKind ParseUnixListingLine(const wxString& line, ListingEntry* entry);
// One line in the MS-DOS layout that IIS gives:
// "12-13-26  01:22PM       <DIR>          name" or "12-13-26  01:22PM  1234 name".
ListingLineKind ParseMsDosListingLine(const wxString& line, ListingEntry* entry);
// A LIST line of a workstation server: Unix, else MS-DOS, else the name from
// kLocalServerListingNameColumn. Lines that name nothing (an empty name, ".",
// "total 12") are skipped.
ListingLineKind ParseServerListingLine(const wxString& line, ListingEntry* entry);

// Links whose target's type the listing did not tell are settled where the
// target is an entry of the same listing: a link to a listed directory is a
// directory. The links still unsettled are returned (their indexes).
std::vector<std::size_t> SettleLinksWithinListing(std::vector<ListingEntry>& entries);

// The reply to FEAT names MLST (and so MLSD) among the server's features.
bool FeaturesOfferMachineListing(const std::string& featReply);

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
