// Listing lines, short names and remote paths.
#include "ftp/ftp_listing.h"

namespace {

constexpr std::size_t kMaxShortName = 12;
constexpr std::size_t kMaxStem = 8;
constexpr std::size_t kMaxExtensionWithDot = 4;
constexpr std::size_t kDrivePrefixLength = 3;  // "/a:"
const char kShortNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.~";

}  // namespace

bool IsShortName(const wxString& name) {
    if (name == "..") return true;
    if (name.length() > kMaxShortName) return false;
    const wxString allowed(kShortNameCharacters);
    for (wxUniChar c : name) {
        if (allowed.Find(c) == wxNOT_FOUND) return false;
    }
    const int dot = name.Find('.');
    if (dot == wxNOT_FOUND) return name.length() <= kMaxStem;
    const std::size_t position = static_cast<std::size_t>(dot);
    if (position > kMaxStem) return false;
    if (name.length() - position > kMaxExtensionWithDot) return false;
    return name.find('.', position + 1) == wxString::npos;
}

bool ParseListingLine(const wxString& line, std::size_t column, ListingEntry* entry) {
    entry->name = line.length() > column ? line.Mid(column) : wxString();
    entry->isDirectory = line.StartsWith("d");
    return entry->name != ".";
}

wxString ParentFtpPath(const wxString& path) {
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND || slash == 0) return "/";
    const wxString parent = path.Left(static_cast<std::size_t>(slash));
    return parent.empty() ? wxString("/") : parent;
}

wxString ChildFtpPath(const wxString& path, const wxString& name) {
    wxString child = path;
    if (child != "/") child += "/";
    return child + name;
}

wxString PathBelowDrive(const wxString& path) {
    const wxString rest = path.Mid(kDrivePrefixLength);
    return rest.empty() ? wxString("/") : rest;
}

bool IsSendableFtpName(const wxString& name) {
    for (wxUniChar c : name) {
        const wxUint32 value = c.GetValue();
        if (value == 0 || value == '\r' || value == '\n') return false;
    }
    return true;
}
