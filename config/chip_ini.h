// CHIP.INI, the file: the thirteen keys the program edits, every other line
// kept as is (no network; the transfer is in chip_ini_transfer.h).
#pragma once

#include "core/device_info.h"

#include <string>

// The file's bytes as chipIniText holds them: one character per byte, every
// backslash doubled (what LoadChipIni stores; no network).
wxString ChipIniTextFromFile(const std::string& bytes);
// Reads the keys out of chipIniText into the record (no network).
void ReadChipIniKeys(DeviceInfo& device);
// The text that SaveChipIni would upload: edited keys, backslashes single,
// CR LF line ends (no network).
wxString BuildChipIniText(const DeviceInfo& device);
// The bytes SaveChipIni would write; false when a character does not fit
// into the 8-bit file.
bool ChipIniBytes(const DeviceInfo& device, std::string* bytes);
// The file as it was loaded (chipIniText with its backslashes single again).
bool LoadedChipIniBytes(const DeviceInfo& device, std::string* bytes);
