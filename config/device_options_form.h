// The check of the Device Options form before a save: every rule a typed
// value must pass before anything is written or sent, in one place, with the
// field each problem was found in. No GUI and no words here: the page shows
// the message (ui/device_options_words.h) and moves the cursor.
#pragma once

#include "config/device_options_rules.h"
#include "config/settings_save.h"
#include "core/device_info.h"
#include "core/result_name.h"

#include <wx/string.h>

// What the Device Options form holds when Save is pressed, as typed (the
// check trims what it has to).
struct DeviceOptionsForm {
    // What goes into CHIP.INI (bootFile: the boot path field).
    ChipIniFields chipIni;
    NetworkAddresses network;
};
// The field a problem was found in.
enum class FormField {
    None = 0,
    BootPath,
    DeviceName,
    FtpServer,
    FtpUser,
    FtpPassword,
    IpAddress,
    Netmask,
    Gateway,
};
const char* ToString(FormField field);
enum class FormProblem {
    None = 0,
    BootPathBadCharacters,
    BootPathTooLong,
    // A CHIP.INI value the file would not carry as typed (value says why).
    ChipIniValue,
    // A blank inside an address: command 5 is read word by word.
    BlankInNetworkValue,
    // An address the device would be cut off with (addresses says which).
    NetworkAddress,
};
const char* ToString(FormProblem problem);
struct FormCheck {
    FormProblem problem = FormProblem::None;
    FormField field = FormField::None;
    ChipIniValueProblem value = ChipIniValueProblem::None;  // ChipIniValue only
    AddressCheck addresses;                                 // NetworkAddress only
    bool ok() const { return problem == FormProblem::None; }
};
// The form's first problem, in the order the page has always told them: the
// boot path, then (when `shown` has a CHIP.INI the values go into) the CHIP.INI
// values, then blanks in the addresses, then the addresses against what
// `shown` reported. Nothing is written before the form passes.
FormCheck CheckDeviceOptionsForm(const DeviceOptionsForm& form, const DeviceInfo& shown);
// The values the save sends and writes: the form's, trimmed.
NetworkAddresses TrimmedNetworkAddresses(const NetworkAddresses& typed);
ChipIniFields TrimmedChipIniFields(const ChipIniFields& typed);
