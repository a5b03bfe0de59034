// "Restore CHIP.INI" below the page: one of the copies kept on this computer
// (chip_ini_backup.h) goes back to the device, read back after the write; the
// file it replaces is kept too, so a restore can be undone. The page offers
// the copies, shows the progress and tells the outcome.
#pragma once

#include "config/chip_ini_transfer.h"
#include "config/chip_ini_backup.h"
#include "core/device_info.h"
#include "core/progress.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

enum class RestoreOutcome {
    // Written and read back unchanged: a reboot makes the device take it.
    Restored = 0,
    // The last connection test could not log in to the device's FTP server:
    // nothing tried.
    NoConnection,
    // This computer holds no copy of the device's CHIP.INI.
    NoCopy,
    // The user chose none of the copies.
    NotChosen,
    // The chosen copy could not be read (copyPath names it).
    CopyUnreadable,
    // The write failed (chipIni says how).
    NotWritten,
};
const char* ToString(RestoreOutcome outcome);

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::Restored;
    ChipIniSaveResult chipIni = ChipIniSaveResult::Saved;
    wxString copyPath;   // the copy chosen
    std::string bytes;   // its content, now the device's file when Restored
};

// Gets the device's copies, newest first; returns the index of the one to
// write back, or a negative number for none.
using ChooseChipIniCopy = std::function<int(const std::vector<ChipIniBackup>& copies)>;

// Writes the chosen copy to the device, reached through `access` (reports
// ChipIniStep::Restoring before the connection).
RestoreResult RestoreChipIniCopy(const DeviceInfo& device, const DeviceAccess& access,
                                 const ChooseChipIniCopy& choose,
                                 ProgressSink* progress = nullptr);

// The record after a restore: it shows, and a later save starts from, the file
// the device holds now rather than the one it replaced.
void TakeRestoredChipIni(DeviceInfo& record, const std::string& bytes);
