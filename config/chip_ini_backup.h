// Copies of a device's CHIP.INI on the workstation, taken before every write
// to the device, so a technician can go back to what the machine ran with.
// One folder per serial number in the user's data folder; the newest
// kChipIniBackupsKept stay. Copies are numbered in the order they were taken:
// the workstation's clock may go back (a reset clock, a time-zone change), and
// an order by time would then prune the copy just taken.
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
    wxDateTime time;            // local time the copy was taken, as its name says
    unsigned long sequence = 0;  // order of taking; 0 for copies named by time only
};

// <user data folder>/chip-ini-backups/<serial in hex>
wxString ChipIniBackupFolder(std::int32_t serial);
// Stores the bytes as CHIP_<number>_<date>_<time>.INI, numbered one above the
// highest copy of the folder (owner-only: the file holds the FTP password),
// and removes the oldest copies beyond the limit, never the one just written.
// Returns the path, or "" when the copy could not be written.
wxString WriteChipIniBackup(std::int32_t serial, const std::string& bytes,
                            const wxDateTime& when = wxDateTime::UNow());
// The copies of one device, newest first: by number; copies named by time
// only (taken by earlier versions) come after all numbered ones, newest time
// first.
std::vector<ChipIniBackup> ListChipIniBackups(std::int32_t serial);
// The whole file; false when it cannot be read or is larger than any CHIP.INI.
bool ReadChipIniBackup(const wxString& path, std::string* bytes);
