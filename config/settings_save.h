// "Save and reboot" below the page: the device's CHIP.INI is read at save
// time and the user's edits applied to it (not to the copy of the last
// refresh, which would undo what was changed on the device since), CHIP.INI
// is written, command 5 sent, and what failed undone as far as it must be.
// SaveSettings runs it all with the user's confirmation between reading and
// writing: PrepareSave reads and builds, CarryOutSave writes and sends. The
// page shows, asks and tells; progress reaches it as ChipIniStep.
#pragma once

#include "config/chip_ini_transfer.h"
#include "config/chip_ini_diff.h"
#include "config/device_options_rules.h"
#include "config/network_config.h"
#include "core/device_access.h"
#include "core/device_info.h"
#include "core/progress.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

// The CHIP.INI values the page edits, as it shows them or as the user left
// them.
struct ChipIniFields {
    wxString deviceName;
    wxString ftpServerIp;
    wxString ftpUser;
    wxString ftpPassword;
    wxString bootFile;
    wxString baudrate;  // empty: no rate chosen, the file's stays
    bool sync = false;
    bool driveB = false;
    bool driveD = false;
    bool driveZ = false;
};
// What the page shows of a record's file (the baud rate as its choice does).
ChipIniFields ShownChipIniFields(const DeviceInfo& device);
// What the device reported in the search.
NetworkAddresses ReportedNetworkAddresses(const DeviceInfo& device);

// Where the save stands with CHIP.INI.
enum class SaveChipIniState {
    // Read at save time; `edited` is written (unless it equals `current`).
    Read = 0,
    // The page had no file: its controls hold nothing of the device's; only
    // the network settings are sent.
    NotLoaded,
    // The device's file is empty now: nothing to edit; only the network
    // settings are sent.
    EmptyOnDevice,
};

struct SavePlan {
    // The registry entry with the values to send (the address keys of the
    // file are written from these too).
    DeviceInfo device;
    // Where the device answers until its reboot, with the log-ins: CHIP.INI
    // is read, written and put back there, whatever address is sent.
    DeviceAccess access;
    SaveChipIniState chipIni = SaveChipIniState::NotLoaded;
    std::string current;  // the file read at save time
    std::string edited;   // the file to write
    // Lines the save changes (current -> edited), FTP_PASSWORD masked.
    std::vector<ChipIniChange> changes;
    // Lines changed on the device since the page was filled (loaded ->
    // current), masked; the save keeps them unless the user edited the value.
    std::vector<ChipIniChange> changedOnDevice;
    // IP address, netmask, gateway or DHCP differ from what the device reported.
    bool networkChanged = false;
    bool writesChipIni() const { return chipIni == SaveChipIniState::Read && edited != current; }
};

enum class SavePrepareResult {
    Ready = 0,
    // Connection or log-in failed: nothing read.
    ConnectionFailed,
    // CHIP.INI could not be read whole.
    NotRead,
    // A value has no byte in the 8-bit file.
    NotEightBit,
};
const char* ToString(SavePrepareResult result);

// Reads the device's CHIP.INI (when the page had loaded one) and makes the
// file to write: the file as read now, with every value the user changed
// against what the page showed (`chipIni`; null when the page had no file).
// An emptied gateway goes out as 0.0.0.0. With DHCP on, an emptied IP
// address or netmask goes out as the device reported it: the device keeps
// that address until its DHCP server answers, and it is the address the
// reboot is sent to. Reports ChipIniStep::Reading before it reads.
SavePrepareResult PrepareSave(const DeviceInfo& entry, const DeviceAccess& access,
                              const NetworkAddresses& typed,
                              const ChipIniFields* chipIni, SavePlan* plan,
                              ProgressSink* progress = nullptr);

enum class SaveOutcome {
    // The device took the network settings: reboot it at its new address.
    Taken = 0,
    // PrepareSave failed (prepared says why): nothing written or sent.
    NotPrepared,
    // The user did not confirm the plan: nothing written or sent.
    NotConfirmed,
    // CHIP.INI was not written (chipIni says why); nothing sent.
    ChipIniFailed,
    // Command 5 failed (network says how) after a network value changed:
    // CHIP.INI went back (putBack says whether that worked).
    NetworkFailedPutBack,
    // Command 5 failed, no network value had changed: the new CHIP.INI stays
    // and takes effect at the next reboot.
    NetworkFailedChipIniKept,
    // Command 5 failed and CHIP.INI did not change: nothing was changed.
    NetworkFailed,
    // Another device took the settings too (network is OtherDevicesAnswered,
    // answers says who): nothing is rebooted. CHIP.INI stays when the device
    // itself took them, and goes back as for NetworkFailedPutBack when it did
    // not (putBackTried).
    SharedWithOtherDevices,
};
const char* ToString(SaveOutcome outcome);

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Taken;
    SavePrepareResult prepared = SavePrepareResult::Ready;
    ChipIniSaveResult chipIni = ChipIniSaveResult::Saved;
    NetworkConfigResult network = NetworkConfigResult::Taken;
    ChipIniSaveResult putBack = ChipIniSaveResult::Saved;
    // Every command-5 answer heard, the device's own among them.
    std::vector<NetworkConfigAnswer> answers;
    bool putBackTried = false;
};

// The serials that answered "taken" (1), each once, ordered by serial.
std::vector<NetworkConfigAnswer> DevicesThatTookSettings(
    const std::vector<NetworkConfigAnswer>& answers);

// Writes the planned CHIP.INI (a copy of the device's file kept first; not
// written when the device's file changed again since PrepareSave), then sends
// command 5. A command the device did not take undoes CHIP.INI only when a
// network value changed: the file must not bring settings at the next start
// that the device refused now; the other settings stay.
SaveResult CarryOutSave(const SavePlan& plan, ProgressSink* progress = nullptr);

// Shown the plan (what changes in CHIP.INI) before anything is written;
// false stops the save.
using ConfirmSavePlan = std::function<bool(const SavePlan& plan)>;

// The whole save below the reboot: PrepareSave, the confirmation, then
// CarryOutSave. `plan` (may be null) receives what was planned, the values
// sent among them: the device is rebooted at plan->device.ipAddress.
SaveResult SaveSettings(const DeviceInfo& entry, const DeviceAccess& access,
                        const NetworkAddresses& typed,
                        const ChipIniFields* chipIni, const ConfirmSavePlan& confirm,
                        ProgressSink* progress = nullptr, SavePlan* plan = nullptr);
