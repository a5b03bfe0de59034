// The words of the Device Options page for what its rules and workflows
// decide: the statistics field and the boot file field, as the page shows
// them and the service report writes them (device_options_rules.h), and the
// messages for the results of the save and the restore (settings_save.h,
// chip_ini_restore.h). Texts and codes side by side, in one place.
#pragma once

#include "config/chip_ini_transfer.h"
#include "config/chip_ini_restore.h"
#include "config/device_options_form.h"
#include "config/device_options_rules.h"
#include "config/network_config.h"
#include "config/settings_save.h"

#include <wx/string.h>

#include <functional>

// Turns an English text into the words of the output: translated for the
// window, as it stands for the command line.
using Translate = std::function<wxString(const char*)>;
wxString Translated(const char* text);

// "no bytes transmitted", "" or "<n> errors (~<p>%)".
wxString StatisticsText(const StatisticsView& statistics, const Translate& word = Translated);
// The entry found, what went wrong with the search, "empty path!" or "".
wxString BootFileText(const BootFileView& bootFile, const Translate& word = Translated);

// "outside this computer's networks: eth0 198.18.0.1/26" for a device the
// search marked outside, with "not tested: " in front when the connection
// test left it alone; "" for any other device.
wxString OutsideNetworksText(const DeviceInfo& device, const Translate& word = Translated);
// "not tested: shares its address 198.18.0.50 with 2 other devices" for a
// device whose address other devices of the search answered with; "" else.
wxString SharedAddressText(const DeviceInfo& device, const Translate& word = Translated);
// What the list's note and the report's "Network" field say of a device:
// the shared address and being outside, either or both ("; " between).
wxString NetworkNoteText(const DeviceInfo& device, const Translate& word = Translated);

// --- messages of the save and the restore (translated) ------------------------

wxString ChipIniSaveMessage(ChipIniSaveResult result);
// The message for command 5's result (the device's refusal, no answer, ...).
wxString NetworkConfigMessage(NetworkConfigResult result);
// What is wrong with a CHIP.INI value, for the field named (translated).
wxString ChipIniValueMessage(ChipIniValueProblem problem, const wxString& field);
// Names the field and says what it must hold.
wxString AddressCheckMessage(const AddressCheck& check);
// The error box for a Device Options form that did not pass; "" when it did.
wxString FormCheckMessage(const FormCheck& check);
// The form's problems after which the page puts the cursor into the field
// (a CHIP.INI value, an address); the others are only told.
bool FormCheckSelectsField(const FormCheck& check);
// Why the save stopped before anything was written.
wxString SavePrepareMessage(SavePrepareResult result);
// The error box after a save that ended ChipIniFailed, NetworkFailedPutBack or
// NetworkFailed; "" for the other outcomes.
wxString SaveFailureMessage(const SaveResult& result);
// After NetworkFailedChipIniKept: what happened and, when the device can be
// rebooted from here (a shell log-in works), the question whether to.
wxString KeptChipIniMessage(const SaveResult& result, bool canReboot);
// The box after a restore of `name`'s CHIP.INI: an error, or for Restored the
// question whether to reboot now; "" when the user chose no copy.
wxString RestoreMessage(const RestoreResult& result, const wxString& name);
