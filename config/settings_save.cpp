// "Save and reboot" below the page: read, build, write, send, undo.
#include "config/settings_save.h"

#include "config/chip_ini.h"
#include "config/chip_ini_backup.h"
#include "config/chip_ini_transfer.h"

#include <algorithm>

namespace {

// The user changed a value when the field no longer holds what the page
// showed from the file it loaded; a value left alone takes what the file read
// now holds, as the page would show it.
wxString Pick(const wxString& typed, const wxString& shown, const wxString& now) {
    return typed != shown ? typed : now;
}

bool Pick(bool typed, bool shown, bool now) { return typed != shown ? typed : now; }

bool SameGateway(const wxString& a, const wxString& b) {
    return IsNoGateway(a) ? IsNoGateway(b) : a == b;
}

}  // namespace

ChipIniFields ShownChipIniFields(const DeviceInfo& device) {
    ChipIniFields fields;
    fields.deviceName = device.iniDeviceName;
    fields.ftpServerIp = device.iniFtpServerIp;
    fields.ftpUser = device.iniFtpUser;
    fields.ftpPassword = device.iniFtpPassword;
    fields.bootFile = device.iniBootFile;
    fields.baudrate = ShownBaudRate(device.iniBaudrate);
    fields.sync = device.iniSync;
    fields.driveB = device.driveBEnabled;
    fields.driveD = device.driveDEnabled;
    fields.driveZ = device.driveZEnabled;
    return fields;
}

NetworkAddresses ReportedNetworkAddresses(const DeviceInfo& device) {
    return NetworkAddresses{device.ipAddress, device.netmask, device.gateway, device.dhcp};
}

std::vector<NetworkConfigAnswer> DevicesThatTookSettings(
    const std::vector<NetworkConfigAnswer>& answers) {
    std::vector<NetworkConfigAnswer> took;
    for (const NetworkConfigAnswer& answer : answers) {
        if (answer.outcome != 1) continue;
        bool seen = false;
        for (const NetworkConfigAnswer& earlier : took)
            seen = seen || earlier.serial == answer.serial;
        if (!seen) took.push_back(answer);
    }
    std::sort(took.begin(), took.end(),
              [](const NetworkConfigAnswer& a, const NetworkConfigAnswer& b) {
                  return a.serial < b.serial;
              });
    return took;
}

const char* ToString(SavePrepareResult result) {
    switch (result) {
    case SavePrepareResult::Ready: return "Ready";
    case SavePrepareResult::ConnectionFailed: return "ConnectionFailed";
    case SavePrepareResult::NotRead: return "NotRead";
    case SavePrepareResult::NotEightBit: return "NotEightBit";
    }
    return "unknown";
}

const char* ToString(SaveOutcome outcome) {
    switch (outcome) {
    case SaveOutcome::Taken: return "Taken";
    case SaveOutcome::NotPrepared: return "NotPrepared";
    case SaveOutcome::NotConfirmed: return "NotConfirmed";
    case SaveOutcome::ChipIniFailed: return "ChipIniFailed";
    case SaveOutcome::NetworkFailedPutBack: return "NetworkFailedPutBack";
    case SaveOutcome::NetworkFailedChipIniKept: return "NetworkFailedChipIniKept";
    case SaveOutcome::NetworkFailed: return "NetworkFailed";
    case SaveOutcome::SharedWithOtherDevices: return "SharedWithOtherDevices";
    }
    return "unknown";
}

SavePrepareResult PrepareSave(const DeviceInfo& entry, const DeviceAccess& access,
                              const NetworkAddresses& typed,
                              const ChipIniFields* chipIni, SavePlan* plan,
                              ProgressSink* progress) {
    *plan = SavePlan();
    plan->access = access;
    DeviceInfo& device = plan->device;
    device = entry;
    // With DHCP the addresses are not checked: an emptied field must not
    // send, nor leave in the registry, an address the device does not have.
    device.ipAddress = typed.dhcp && typed.ip.empty() ? entry.ipAddress : typed.ip;
    device.netmask = typed.dhcp && typed.netmask.empty() ? entry.netmask : typed.netmask;
    // The device reads command 5 by words: an empty one would move the rest.
    device.gateway = typed.gateway.empty() ? wxString(kNoGateway) : typed.gateway;
    device.dhcp = typed.dhcp;
    plan->networkChanged = device.ipAddress != entry.ipAddress ||
                           device.netmask != entry.netmask ||
                           !SameGateway(device.gateway, entry.gateway) || device.dhcp != entry.dhcp;

    if (chipIni == nullptr || entry.chipIniText.empty()) {
        plan->chipIni = SaveChipIniState::NotLoaded;
        return SavePrepareResult::Ready;
    }
    if (progress != nullptr) progress->ChipIniStepStarted(ChipIniStep::Reading);
    switch (ReadChipIni(access, &plan->current)) {
    case ChipIniReadResult::Read: break;
    case ChipIniReadResult::ConnectionFailed: return SavePrepareResult::ConnectionFailed;
    case ChipIniReadResult::NotRead: return SavePrepareResult::NotRead;
    }
    if (plan->current.empty()) {
        plan->chipIni = SaveChipIniState::EmptyOnDevice;
        return SavePrepareResult::Ready;
    }

    DeviceInfo now;
    now.chipIniText = ChipIniTextFromFile(plan->current);
    ReadChipIniKeys(now);
    const ChipIniFields shown = ShownChipIniFields(entry);
    const ChipIniFields shownNow = ShownChipIniFields(now);
    device.chipIniText = now.chipIniText;
    device.iniDeviceName = Pick(chipIni->deviceName, shown.deviceName, shownNow.deviceName);
    device.iniFtpServerIp = Pick(chipIni->ftpServerIp, shown.ftpServerIp, shownNow.ftpServerIp);
    device.iniFtpUser = Pick(chipIni->ftpUser, shown.ftpUser, shownNow.ftpUser);
    device.iniFtpPassword = Pick(chipIni->ftpPassword, shown.ftpPassword, shownNow.ftpPassword);
    device.iniBootFile = Pick(chipIni->bootFile, shown.bootFile, shownNow.bootFile);
    device.iniBaudrate = chipIni->baudrate.empty()
                             ? now.iniBaudrate
                             : Pick(chipIni->baudrate, shown.baudrate, shownNow.baudrate);
    device.iniSync = Pick(chipIni->sync, shown.sync, shownNow.sync);
    device.driveBEnabled = Pick(chipIni->driveB, shown.driveB, shownNow.driveB);
    device.driveDEnabled = Pick(chipIni->driveD, shown.driveD, shownNow.driveD);
    device.driveZEnabled = Pick(chipIni->driveZ, shown.driveZ, shownNow.driveZ);
    // Not on the page: written back as the file holds it now.
    device.iniFtpNoopTime = now.iniFtpNoopTime;
    device.iniIpAddress = now.iniIpAddress;
    device.iniNetmask = now.iniNetmask;
    device.iniGateway = now.iniGateway;
    device.iniDhcp = now.iniDhcp;
    if (!ChipIniBytes(device, &plan->edited)) return SavePrepareResult::NotEightBit;

    plan->chipIni = SaveChipIniState::Read;
    plan->changes = MaskedChipIniChanges(ChangedChipIniLines(plan->current, plan->edited));
    std::string loaded;
    if (LoadedChipIniBytes(entry, &loaded) && loaded != plan->current) {
        plan->changedOnDevice = MaskedChipIniChanges(ChangedChipIniLines(loaded, plan->current));
    }
    return SavePrepareResult::Ready;
}

SaveResult CarryOutSave(const SavePlan& plan, ProgressSink* progress) {
    const auto report = [progress](ChipIniStep step) {
        if (progress != nullptr) progress->ChipIniStepStarted(step);
    };
    const DeviceInfo& device = plan.device;
    const std::int32_t serial = device.serial;
    SaveResult result;
    std::string previous;
    if (plan.chipIni == SaveChipIniState::Read) {
        report(ChipIniStep::Saving);
        // Where the device answers now: the new address is taken only after
        // the reboot.
        result.chipIni = ReplaceChipIni(
            plan.access, plan.edited, &previous,
            [serial](const std::string& current) {
                return !WriteChipIniBackup(serial, current).empty();
            },
            &plan.current);
        if (result.chipIni != ChipIniSaveResult::Saved) {
            // Neither new network settings nor a reboot: the device keeps
            // running with what it has.
            result.outcome = SaveOutcome::ChipIniFailed;
            return result;
        }
    }

    report(ChipIniStep::SendingNetworkConfig);
    result.network = SendNetworkConfig(device, &result.answers);
    if (result.network == NetworkConfigResult::Taken) return result;

    const bool fileChanged = plan.chipIni == SaveChipIniState::Read && previous != plan.edited;
    if (result.network == NetworkConfigResult::OtherDevicesAnswered) {
        result.outcome = SaveOutcome::SharedWithOtherDevices;
        bool tookIt = false;
        for (const NetworkConfigAnswer& answer : DevicesThatTookSettings(result.answers))
            tookIt = tookIt || answer.serial == serial;
        // The file must say what the device runs with at its next start.
        if (!tookIt && fileChanged && plan.networkChanged) {
            report(ChipIniStep::PuttingBack);
            result.putBack = PutBackChipIni(plan.access, previous);
            result.putBackTried = true;
        }
        return result;
    }
    if (!fileChanged) {
        result.outcome = SaveOutcome::NetworkFailed;
    } else if (plan.networkChanged) {
        // A CHIP.INI with network settings the device did not take would
        // bring them at its next power cycle: it goes back.
        report(ChipIniStep::PuttingBack);
        result.putBack = PutBackChipIni(plan.access, previous);
        result.outcome = SaveOutcome::NetworkFailedPutBack;
    } else {
        // Its address keys hold what the device runs with: the rest (name,
        // drives, ...) can stay for the next start.
        result.outcome = SaveOutcome::NetworkFailedChipIniKept;
    }
    return result;
}

SaveResult SaveSettings(const DeviceInfo& entry, const DeviceAccess& access,
                        const NetworkAddresses& typed,
                        const ChipIniFields* chipIni, const ConfirmSavePlan& confirm,
                        ProgressSink* progress, SavePlan* planned) {
    SavePlan own;
    SavePlan& plan = planned != nullptr ? *planned : own;
    SaveResult result;
    result.prepared = PrepareSave(entry, access, typed, chipIni, &plan, progress);
    if (result.prepared != SavePrepareResult::Ready) {
        result.outcome = SaveOutcome::NotPrepared;
        return result;
    }
    if (confirm && !confirm(plan)) {
        result.outcome = SaveOutcome::NotConfirmed;
        return result;
    }
    return CarryOutSave(plan, progress);
}
