// CHIP.INI over FTP: loading it on a connection, and replacing, reading and
// putting back the file on drive A of a device, each write read back.
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"
#include "core/result_name.h"

#include <functional>
#include <string>

class FtpClient;

// Downloads /a:/CHIP.INI on an open connection into chipIniText (backslashes
// doubled) and sets chipIniLoaded only when the server confirmed the whole
// transfer.
void LoadChipIni(FtpClient& ftp, DeviceInfo& device);
// Results of the CHIP.INI writes. Every write is read back; whatever fails
// leaves the device the file it had, or says that it may not.
enum class ChipIniSaveResult {
    // Written and read back unchanged.
    Saved = 0,
    // chipIniText is empty: no connection made.
    NothingLoaded,
    // Connection or log-in failed: nothing written.
    ConnectionFailed,
    // The device holds its previous file (never touched, or put back and read
    // back).
    NotWritten,
    // The device stored something else than was sent; the previous file was
    // put back.
    ReadBackDiffered,
    // The previous file could not be put back.
    MayBeDamaged,
    // The caller could not keep the previous file: nothing written.
    NotKept,
    // The device's file is no longer the one the new file was made from (it
    // was changed on the device meanwhile): nothing written.
    ChangedOnDevice,
};

const char* ToString(ChipIniSaveResult result);

// Called with the device's file before anything is written; false stops the
// write (a copy that could not be kept).
using KeepPreviousChipIni = std::function<bool(const std::string& previous)>;
// Builds the edited file and replaces the device's CHIP.INI with it, reached
// through `access` (the address the search heard it at, not an edited one).
// `previous` receives the file the device held before, as soon as it was read
// (for a backup, and to put back later).
ChipIniSaveResult SaveChipIni(const DeviceInfo& device, const DeviceAccess& access,
                              std::string* previous = nullptr,
                              const KeepPreviousChipIni& keep = KeepPreviousChipIni());
// Replaces /a:/CHIP.INI of the device at `access` by `bytes`: the old file is read first,
// the new one read back after the upload, and the old one put back (and read
// back) when the new one did not arrive whole. With `expected`, nothing is
// written unless the old file is exactly that one (ChangedOnDevice).
ChipIniSaveResult ReplaceChipIni(const DeviceAccess& access, const std::string& bytes,
                                 std::string* previous,
                                 const KeepPreviousChipIni& keep = KeepPreviousChipIni(),
                                 const std::string* expected = nullptr);
enum class ChipIniReadResult {
    Read = 0,
    // Connection or log-in failed.
    ConnectionFailed,
    // Drive A or the file could not be read whole.
    NotRead,
};
const char* ToString(ChipIniReadResult result);
// The bytes /a:/CHIP.INI of the device at `access` holds now (a whole, confirmed transfer).
ChipIniReadResult ReadChipIni(const DeviceAccess& access, std::string* bytes);
// Makes the device hold `original` again (a change that must not stay half
// applied): ChipIniSaveResult::Saved when it reads back so, ChipIniSaveResult::ConnectionFailed or
// ChipIniSaveResult::MayBeDamaged otherwise.
ChipIniSaveResult PutBackChipIni(const DeviceAccess& access, const std::string& original);
