// CHIP.INI: the thirteen keys the program edits, every other line kept as is.
#pragma once

#include "device/device_info.h"

class FtpClient;

// Downloads /a:/CHIP.INI on an open connection into chipIniText (backslashes
// doubled) and sets chipIniLoaded when the transfer completed.
void LoadChipIni(FtpClient& ftp, DeviceInfo& device);
// Reads the keys out of chipIniText into the record (no network).
void ReadChipIniKeys(DeviceInfo& device);
// The text that SaveChipIni would upload (no network).
wxString BuildChipIniText(const DeviceInfo& device);
// 0 saved; 1 nothing loaded; 2 connection or log-in failed; 3 not written.
int SaveChipIni(const DeviceInfo& device);
