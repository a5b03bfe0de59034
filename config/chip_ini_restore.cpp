// "Restore CHIP.INI": a kept copy back to the device.
#include "config/chip_ini_restore.h"

#include "config/chip_ini.h"

// A value outside the enum gives "unknown".
const char* ToString(RestoreOutcome outcome) {
    switch (outcome) {
    case RestoreOutcome::Restored: return "Restored";
    case RestoreOutcome::NoConnection: return "NoConnection";
    case RestoreOutcome::NoCopy: return "NoCopy";
    case RestoreOutcome::NotChosen: return "NotChosen";
    case RestoreOutcome::CopyUnreadable: return "CopyUnreadable";
    case RestoreOutcome::NotWritten: return "NotWritten";
    }
    return "unknown";
}

RestoreResult RestoreChipIniCopy(const DeviceInfo& device, const DeviceAccess& access,
                                 const ChooseChipIniCopy& choose, ProgressSink* progress) {
    RestoreResult result;
    // The flags of the last connection test are checked first: without a login, no copy is listed
    // and the user is not asked.
    if (!device.ftpReachable || device.ftpLoginFailed) {
        result.outcome = RestoreOutcome::NoConnection;
        return result;
    }
    const std::vector<ChipIniBackup> copies = ListChipIniBackups(device.serial);
    if (copies.empty()) {
        result.outcome = RestoreOutcome::NoCopy;
        return result;
    }
    // A missing chooser counts as no choice, and so does an index past the list.
    const int picked = choose ? choose(copies) : -1;
    if (picked < 0 || static_cast<std::size_t>(picked) >= copies.size()) {
        result.outcome = RestoreOutcome::NotChosen;
        return result;
    }
    result.copyPath = copies[static_cast<std::size_t>(picked)].path;
    if (!ReadChipIniBackup(result.copyPath, &result.bytes)) {
        result.outcome = RestoreOutcome::CopyUnreadable;
        return result;
    }
    if (progress != nullptr) progress->ChipIniStepStarted(ChipIniStep::Restoring);
    const std::int32_t serial = device.serial;
    // The file it replaces is kept too: a restore can be undone.
    result.chipIni = ReplaceChipIni(access, result.bytes, nullptr,
                                    [serial](const std::string& current) {
                                        return !WriteChipIniBackup(serial, current).empty();
                                    });
    // The outcome stays the default Restored only when the write reports Saved.
    if (result.chipIni != ChipIniSaveResult::Saved) result.outcome = RestoreOutcome::NotWritten;
    return result;
}

void TakeRestoredChipIni(DeviceInfo& record, const std::string& bytes) {
    // The text is stored through ChipIniTextFromFile, which doubles the backslashes the way
    // ReadChipIniKeys and BuildChipIniText expect.
    record.chipIniText = ChipIniTextFromFile(bytes);
    record.chipIniLoaded = true;
    ReadChipIniKeys(record);
}
