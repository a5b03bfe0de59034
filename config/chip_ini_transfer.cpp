// CHIP.INI over FTP: drive A of a device, every write read back and the
// previous file put back when the new one did not arrive whole.
#include "config/chip_ini_transfer.h"
#include "config/chip_ini.h"

#include "ftp/device_ftp_session.h"
#include "ftp/ftp_client.h"

#include <string>

namespace {

const char kDriveADirectory[] = "/a:";
const char kChipIniName[] = "CHIP.INI";

// Drive A of one device over FTP (passive first). A transfer that failed
// drops its connection; the next step opens a fresh one.
class DriveA {
public:
    explicit DriveA(const DeviceAccess& access)
        : session_(access.address, access.ftp.user, access.ftp.password) {}

    // Null when no connection could be made; connectFailed() tells whether
    // the device did not let us in at all (rather than refusing drive A).
    FtpClient* Get() {
        if (session_.IsOpen() && session_->IsUsable()) return &session_.Client();
        // No probe: the connection test has just found the server.
        connectFailed_ = !session_.LogIn();
        if (connectFailed_ || !session_->ChDir(kDriveADirectory)) {
            session_.Close();
            return nullptr;
        }
        return &session_.Client();
    }
    bool connectFailed() const { return connectFailed_; }

    bool Download(std::string* bytes) {
        FtpClient* ftp = Get();
        return ftp != nullptr && ftp->DownloadToString(kChipIniName, *bytes);
    }
    // The server's confirmation only: what counts is what reads back.
    bool Upload(const std::string& bytes) {
        FtpClient* ftp = Get();
        return ftp != nullptr && ftp->UploadFromString(kChipIniName, bytes);
    }
    // The device holds exactly these bytes now.
    bool Holds(const std::string& bytes) {
        std::string stored;
        return Download(&stored) && stored == bytes;
    }
    void Close() { session_.Close(); }

private:
    DeviceFtpSession session_;
    bool connectFailed_ = false;
};

// The server writes as it receives: a transfer that broke off has left the
// device a cut file. Each write goes once more on a fresh connection, so a
// drop on the way does not leave the device less than it had.
constexpr int kWriteAttempts = 2;

// Writes `bytes` until they read back; false when they never did.
bool WriteVerified(DriveA& drive, const std::string& bytes) {
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        drive.Upload(bytes);
        // A lost 226 after a complete upload is not a failure: the read-back
        // decides.
        if (drive.Holds(bytes)) return true;
    }
    return false;
}

ChipIniSaveResult ReplaceChipIniOn(DriveA& drive, const std::string& bytes,
                                   std::string* previous, const KeepPreviousChipIni& keep,
                                   const std::string* expected) {
    // What the device holds now, not what the last connection test saw: this
    // is what a failure puts back.
    std::string original;
    if (!drive.Download(&original)) return drive.connectFailed() ? ChipIniSaveResult::ConnectionFailed
                                                                : ChipIniSaveResult::NotWritten;
    if (previous != nullptr) *previous = original;
    // The new file was made from another one: writing it would undo what was
    // changed on the device since.
    if (expected != nullptr && original != *expected) return ChipIniSaveResult::ChangedOnDevice;
    if (keep && !keep(original)) return ChipIniSaveResult::NotKept;
    if (original == bytes) return ChipIniSaveResult::Saved;

    bool differed = false;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const bool confirmed = drive.Upload(bytes);
        std::string stored;
        if (drive.Download(&stored)) {
            if (stored == bytes) return ChipIniSaveResult::Saved;
            // Confirmed but different: the device stores wrongly, and a second
            // try would only risk more.
            if (confirmed) {
                differed = true;
                break;
            }
        }
    }
    if (!WriteVerified(drive, original)) return ChipIniSaveResult::MayBeDamaged;
    return differed ? ChipIniSaveResult::ReadBackDiffered : ChipIniSaveResult::NotWritten;
}

}  // namespace

const char* ToString(ChipIniSaveResult result) {
    switch (result) {
    case ChipIniSaveResult::Saved: return "Saved";
    case ChipIniSaveResult::NothingLoaded: return "NothingLoaded";
    case ChipIniSaveResult::ConnectionFailed: return "ConnectionFailed";
    case ChipIniSaveResult::NotWritten: return "NotWritten";
    case ChipIniSaveResult::ReadBackDiffered: return "ReadBackDiffered";
    case ChipIniSaveResult::MayBeDamaged: return "MayBeDamaged";
    case ChipIniSaveResult::NotKept: return "NotKept";
    case ChipIniSaveResult::ChangedOnDevice: return "ChangedOnDevice";
    }
    return "unknown";
}

const char* ToString(ChipIniReadResult result) {
    switch (result) {
    case ChipIniReadResult::Read: return "Read";
    case ChipIniReadResult::ConnectionFailed: return "ConnectionFailed";
    case ChipIniReadResult::NotRead: return "NotRead";
    }
    return "unknown";
}

void LoadChipIni(FtpClient& ftp, DeviceInfo& device) {
    if (!ftp.ChDir(kDriveADirectory)) return;
    std::string bytes;
    // A transfer that the server did not confirm is not used: saving a cut
    // file back later would cut the device's settings.
    if (!ftp.DownloadToString(kChipIniName, bytes)) return;
    device.chipIniText = ChipIniTextFromFile(bytes);
    device.chipIniLoaded = true;
}

ChipIniSaveResult SaveChipIni(const DeviceInfo& device, const DeviceAccess& access,
                              std::string* previous, const KeepPreviousChipIni& keep) {
    if (device.chipIniText.empty()) return ChipIniSaveResult::NothingLoaded;
    std::string bytes;
    // A character the 8-bit file cannot hold is not replaced by a guess.
    if (!ChipIniBytes(device, &bytes)) return ChipIniSaveResult::NotWritten;
    return ReplaceChipIni(access, bytes, previous, keep);
}

ChipIniSaveResult ReplaceChipIni(const DeviceAccess& access, const std::string& bytes,
                                 std::string* previous, const KeepPreviousChipIni& keep,
                                 const std::string* expected) {
    DriveA drive(access);
    const ChipIniSaveResult result = ReplaceChipIniOn(drive, bytes, previous, keep, expected);
    drive.Close();
    return result;
}

ChipIniReadResult ReadChipIni(const DeviceAccess& access, std::string* bytes) {
    DriveA drive(access);
    const bool read = drive.Download(bytes);
    drive.Close();
    if (read) return ChipIniReadResult::Read;
    return drive.connectFailed() ? ChipIniReadResult::ConnectionFailed : ChipIniReadResult::NotRead;
}

ChipIniSaveResult PutBackChipIni(const DeviceAccess& access, const std::string& original) {
    DriveA drive(access);
    if (drive.Holds(original)) {
        drive.Close();
        return ChipIniSaveResult::Saved;
    }
    if (drive.Get() == nullptr && drive.connectFailed()) return ChipIniSaveResult::ConnectionFailed;
    const bool ok = WriteVerified(drive, original);
    drive.Close();
    return ok ? ChipIniSaveResult::Saved : ChipIniSaveResult::MayBeDamaged;
}
