// CHIP.INI: the thirteen keys the program edits, every other line kept as is.
#pragma once

#include "core/device_info.h"

#include <string>

class FtpClient;

// Downloads /a:/CHIP.INI on an open connection into chipIniText (backslashes
// doubled) and sets chipIniLoaded only when the server confirmed the whole
// transfer.
void LoadChipIni(FtpClient& ftp, DeviceInfo& device);
// The file's bytes as chipIniText holds them: one character per byte, every
// backslash doubled (what LoadChipIni stores; no network).
wxString ChipIniTextFromFile(const std::string& bytes);
// Reads the keys out of chipIniText into the record (no network).
void ReadChipIniKeys(DeviceInfo& device);
// The text that SaveChipIni would upload: edited keys, backslashes single,
// CR LF line ends (no network).
wxString BuildChipIniText(const DeviceInfo& device);
// 0 saved; 1 nothing loaded; 2 connection or log-in failed; 3 not written
// (also when the server did not confirm the whole upload).
int SaveChipIni(const DeviceInfo& device);
