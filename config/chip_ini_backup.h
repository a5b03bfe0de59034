// Copies of a device's CHIP.INI on the workstation, taken before every write
// to the device, so a technician can go back to what the machine ran with.
// One folder per serial number in the user's data folder; the newest
// kChipIniBackupsKept stay.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kChipIniBackupsKept = 20;

struct ChipIniBackup {
    wxString path;
    wxDateTime time;  // local time the copy was taken
};

// <user data folder>/chip-ini-backups/<serial in hex>
wxString ChipIniBackupFolder(std::int32_t serial);
// Stores the bytes as CHIP_<date>_<time>.INI (owner-only: the file holds the
// FTP password) and removes the oldest copies beyond the limit. Returns the
// path, or "" when the copy could not be written.
wxString WriteChipIniBackup(std::int32_t serial, const std::string& bytes,
                            const wxDateTime& when = wxDateTime::UNow());
// The copies of one device, newest first.
std::vector<ChipIniBackup> ListChipIniBackups(std::int32_t serial);
// The whole file; false when it cannot be read or is larger than any CHIP.INI.
bool ReadChipIniBackup(const wxString& path, std::string* bytes);
