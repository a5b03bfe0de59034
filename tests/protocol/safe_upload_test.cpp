// Replacing a file on a device whose server has no rename: a new file that
// breaks off or is aborted halfway leaves the previous version, checked byte
// for byte on the simulator's disk (safe_upload.json); when it cannot be put
// back, its copy stays in the data folder. On a FAT drive the file of any
// case is the one replaced.
#include "core/device_info.h"
#include "ftp/ftp_client.h"
#include "ftp/kept_files.h"
#include "ftp/safe_upload.h"
#include "tests/support/files.h"
#include "tests/support/lan_checks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

const char kDevice[] = "keep";
constexpr std::int32_t kSerial = 0x40;
const char kFile[] = "MAIN.NC";
// Several transfer chunks (1 MiB), so an abort lands halfway.
constexpr std::size_t kNewSize = 5 * 1024 * 1024 + 300 * 1024;

std::string DevicePath(const std::string& name) {
    return vmlan::StateDir() + "/fs/" + kDevice + "/d:/" + name;
}

std::string Pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + seed) % 251);
    return data;
}

// What the file tree does for a site set to active mode, in the drop's
// directory: the mode in which a refused data connection shows.
std::unique_ptr<FtpClient> Connect() {
    auto ftp = std::make_unique<FtpClient>();
    ftp->SetUser(kFactoryFtpUser);
    ftp->SetPassword(kFactoryFtpPassword);
    if (!ftp->Connect(vmlan::DeviceIp(kDevice).c_str())) return nullptr;
    ftp->SetPassive(false);
    if (!ftp->ChDir("/d:")) return nullptr;
    return ftp;
}

class LocalFile {
public:
    explicit LocalFile(const std::string& content) {
        char name[] = "/tmp/varimesh-safe-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) ::close(fd);
        path_ = name;
        WriteFile(path_, content);
    }
    ~LocalFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

#ifdef _WIN32
// A Windows program takes its temporary folder from TMP; these stand in for
// the two POSIX calls the test makes, with the same meaning.
char* mkdtemp(char* pattern) {
    return _mktemp(pattern) != nullptr && _mkdir(pattern) == 0 ? pattern : nullptr;
}
void setenv(const char* name, const char* value, int) {
    // The data folder is the Wine prefix's own, fresh for every run.
    if (std::string(name) == "TMPDIR") _putenv_s("TMP", value);
}
void unsetenv(const char* name) {
    if (std::string(name) == "TMPDIR") _putenv_s("TMP", "");
}
#endif

SafeUploadTarget Target(const wxString& name, NameCase nameCase = NameCase::kIgnoredAscii) {
    SafeUploadTarget target;
    target.name = name;
    target.nameCase = nameCase;
    target.keepFolder = DeviceKeptFilesFolder(kSerial);
    return target;
}


}  // namespace

TEST(SafeUpload, ABrokenOrAbortedReplaceLeavesThePreviousVersion) {
    ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
    // Made before the temporary folder below becomes the system's.
    const ScopedDataFolder data("varimesh-safe-data");
    // A temporary folder of this test's own, to see that no kept copy stays.
    char folder[] = "/tmp/varimesh-safe-tmp-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("TMPDIR", folder, 1);
    const std::string old = Pattern(5000, 1) + "\r\nM30\r\n";
    const std::string fresh = Pattern(kNewSize, 2);
    const std::string k550 = "\"550 Permission denied.\"";
    const struct {
        const char* name;
        bool exists;
        std::vector<std::pair<std::string, std::string>> faults;
        bool abortHalfway;
        DeviceFileState state;
        TransferResult transfer;
        bool oldNotKept;
        bool deleteRefused;
        const char* expected;  // "old", "new", "none" or "cut" on the disk afterwards
        bool deleteUnanswered;
        bool kept;  // the previous version stays in the data folder
    } cases[] = {
        {"replaced", true, {}, false, DeviceFileState::kNew, TransferResult::Done, false, false, "new",
         false, false},
        {"broken halfway", true,
         {{"ftp_break_stor_after", "100000"}, {"ftp_break_times", "1"}}, false,
         DeviceFileState::kPutBack, TransferResult::Broken, false, false, "old", false, false},
        {"aborted halfway", true, {}, true, DeviceFileState::kPutBack, TransferResult::Cancelled, false,
         false, "old", false, false},
        {"put-back breaks once too", true,
         {{"ftp_break_stor_after", "1000"}, {"ftp_break_times", "2"}}, false,
         DeviceFileState::kPutBack, TransferResult::Broken, false, false, "old", false, false},
        {"nothing gets through", true, {{"ftp_break_stor_after", "1000"}}, false,
         DeviceFileState::kMayBeDamaged, TransferResult::Broken, false, false, "cut", false, true},
        {"device gone after the break", true,
         {{"ftp_break_stor_after", "100000"}, {"ftp_gone_after", "\"break\""}}, false,
         DeviceFileState::kMayBeDamaged, TransferResult::Broken, false, false, "cut", false, true},
        {"old file cannot be read", true, {{"ftp_replies", "{\"RETR\": " + k550 + "}"}}, false,
         DeviceFileState::kUnchanged, TransferResult::NoStream, true, false, "old", false, false},
        {"delete refused", true, {{"ftp_replies", "{\"DELE\": " + k550 + "}"}}, false,
         DeviceFileState::kUnchanged, TransferResult::NoStream, false, true, "old", false, false},
        // The device deleted the file but its answer never came: looked for
        // and put back on a new connection.
        {"delete's answer lost", true, {{"ftp_lose_reply", "[\"DELE\"]"}}, false,
         DeviceFileState::kPutBack, TransferResult::NoStream, false, false, "old", true, false},
        {"delete's answer lost, device gone", true,
         {{"ftp_lose_reply", "[\"DELE\"]"}, {"ftp_gone_after", "\"DELE\""}}, false,
         DeviceFileState::kMayBeDamaged, TransferResult::NoStream, false, false, "none", true, true},
        {"new name broken", false,
         {{"ftp_break_stor_after", "100000"}, {"ftp_break_times", "1"}}, false,
         DeviceFileState::kRemoved, TransferResult::Broken, false, false, "none", false, false},
        {"new name aborted", false, {}, true, DeviceFileState::kRemoved, TransferResult::Cancelled, false,
         false, "none", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DevicePath(kFile);
        if (c.exists) {
            WriteFile(path, old);
        } else {
            std::remove(path.c_str());
        }
        std::unique_ptr<Scoped> faults;
        if (!c.faults.empty()) faults = std::make_unique<Scoped>(kDevice, c.faults);
        const std::size_t mark = vmlan::LogSize(kDevice);
        std::unique_ptr<FtpClient> ftp = Connect();
        ASSERT_NE(ftp, nullptr);
        LocalFile local(fresh);
        wxFile in(local.Path(), wxFile::read);
        TransferHooks hooks;
        int asked = 0;
        // The keeping download is one chunk; the abort comes in the upload,
        // after some of the new file has gone out.
        if (c.abortHalfway) hooks.cancelled = [&asked, &c] { return ++asked > (c.exists ? 4 : 3); };
        const SafeUploadResult result =
            SafeUpload(*ftp, Connect, Target(kFile), in, c.exists, hooks);
        EXPECT_EQ(result.device, c.state);
        EXPECT_EQ(result.transfer, c.transfer);
        // Why the upload's own connection failed comes with the result.
        if (c.transfer == TransferResult::Done || c.transfer == TransferResult::Cancelled)
            EXPECT_EQ(result.failure, FtpFailure::None) << ToString(result.failure);
        else
            EXPECT_NE(result.failure, FtpFailure::None);
        EXPECT_EQ(result.oldNotKept, c.oldNotKept);
        EXPECT_EQ(result.deleteRefused, c.deleteRefused);
        EXPECT_EQ(result.deleteUnanswered, c.deleteUnanswered);
        if (c.kept) {
            EXPECT_TRUE(result.keptPath.StartsWith(DeviceKeptFilesFolder(kSerial) + "/"))
                << result.keptPath;
            EXPECT_TRUE(result.keptPath.EndsWith("_" + wxString(kFile))) << result.keptPath;
            EXPECT_TRUE(ReadFile(result.keptPath.ToStdString()) == old)
                << "the kept copy is not the previous version";
            wxRemoveFile(result.keptPath);
        } else {
            EXPECT_EQ(result.keptPath, "");
        }
        const std::string expected = c.expected;
        if (expected == "old") {
            EXPECT_TRUE(ReadFile(path) == old) << "the device's file is not the previous version";
        } else if (expected == "new") {
            EXPECT_TRUE(ReadFile(path) == fresh) << "the device's file is not the new one";
        } else if (expected == "none") {
            EXPECT_FALSE(wxFileExists(path)) << "a cut new file was left";
        } else {
            const std::string now = ReadFile(path);
            EXPECT_TRUE(now != old && now != fresh);
        }
        if (c.abortHalfway) {
            // The abort came while the new file was going out (how much of
            // it the server had stored by then is up to its socket buffers).
            EXPECT_GT(asked, c.exists ? 4 : 3);
            EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "STOR", kFile), c.exists ? 2u : 1u);
        }
    }
    // Nothing of the kept copies stays in the temporary folder.
    EXPECT_EQ(rmdir(folder), 0) << "a kept copy was left in " << folder;
    unsetenv("TMPDIR");
}

// On a FAT drive "boot.bin" is the "BOOT.BIN" that is there: an exact look
// misses it (and the upload would overwrite it unkept), the drive's own rule
// finds it under the name the device lists, and a replace that breaks off
// puts that file back, under its own name, beside no other.
TEST(SafeUpload, OnAFatDriveTheFileOfAnyCaseIsFoundAndPutBack) {
    ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
    const ScopedDataFolder data("varimesh-safe-data");
    const Scoped fat(kDevice, {{"ftp_fat", "true"}});
    const std::string old = Pattern(5000, 3);
    const std::string fresh = Pattern(kNewSize, 4);
    const auto onDisk = [] {
        std::vector<std::string> names;
        wxDir dir(wxString::FromUTF8(DevicePath("").c_str()));
        wxString name;
        for (bool more = dir.GetFirst(&name, "*", wxDIR_FILES); more; more = dir.GetNext(&name)) {
            if (name.Upper() == "BOOT.BIN") names.push_back(name.ToStdString());
        }
        return names;
    };
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> faults;
        DeviceFileState state;
        const std::string& content;
    } cases[] = {
        {"broken halfway", {{"ftp_break_stor_after", "100000"}, {"ftp_break_times", "1"}},
         DeviceFileState::kPutBack, old},
        {"replaced", {}, DeviceFileState::kNew, fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(DevicePath("boot.bin").c_str());
        WriteFile(DevicePath("BOOT.BIN"), old);
        std::unique_ptr<Scoped> faults;
        if (!c.faults.empty()) faults = std::make_unique<Scoped>(kDevice, c.faults);
        std::unique_ptr<FtpClient> ftp = Connect();
        ASSERT_NE(ftp, nullptr);
        wxString listed;
        EXPECT_FALSE(FindRemoteFile(*ftp, "boot.bin", NameCase::kExact, &listed));
        ASSERT_TRUE(FindRemoteFile(*ftp, "boot.bin", NameCase::kIgnoredAscii, &listed));
        EXPECT_EQ(listed, "BOOT.BIN");
        LocalFile local(fresh);
        wxFile in(local.Path(), wxFile::read);
        const SafeUploadResult result =
            SafeUpload(*ftp, Connect, Target(listed), in, true, TransferHooks());
        EXPECT_EQ(result.device, c.state);
        EXPECT_EQ(onDisk(), std::vector<std::string>{"BOOT.BIN"});
        EXPECT_TRUE(ReadFile(DevicePath("BOOT.BIN")) == c.content);
    }
    std::remove(DevicePath("BOOT.BIN").c_str());
}

// A STOR the server refused, or never got because no data connection could
// be made, changed nothing: the file under that name (there although the
// caller took the name for new, as after a listing that failed) stays byte
// for byte and no DELE goes out. Only a delete of our own (a replace) is
// undone, by putting the previous version back.
TEST(SafeUpload, AStorThatNeverReachedTheDeviceDeletesNothing) {
    ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
    const ScopedDataFolder data("varimesh-safe-data");
    const std::string old = Pattern(5000, 5) + "\r\nM30\r\n";
    const std::string fresh = Pattern(300000, 6);
    const std::string k550 = "\"550 Permission denied.\"";
    const std::string k425 = "\"425 Can't open data connection.\"";
    const struct {
        const char* name;
        bool replace;
        std::vector<std::pair<std::string, std::string>> faults;
        DeviceFileState state;
        std::size_t deletes;  // DELE commands the device received
        std::size_t stores;   // STOR commands (the put-back included)
        bool passive = false; // the client opens the data connections
    } cases[] = {
        {"STOR refused", false, {{"ftp_replies", "{\"STOR\": " + k550 + "}"}},
         DeviceFileState::kUnchanged, 0, 1},
        {"STOR answered 425", false, {{"ftp_replies", "{\"STOR\": " + k425 + "}"}},
         DeviceFileState::kUnchanged, 0, 1},
        // Whichever mode the client uses: PORT answered 425, or a PASV whose
        // port refuses the connection.
        {"data connection refused", false,
         {{"ftp_replies", "{\"PORT\": " + k425 + "}"}, {"ftp_pasv_refused", "true"}},
         DeviceFileState::kUnchanged, 0, 0},
        {"data connection refused, passive", false,
         {{"ftp_replies", "{\"PORT\": " + k425 + "}"}, {"ftp_pasv_refused", "true"}},
         DeviceFileState::kUnchanged, 0, 0, true},
        // The replace deleted the old file itself: it goes back, and no
        // second DELE is sent for a file the refused STOR never made.
        {"replace, STOR refused once", true,
         {{"ftp_replies", "{\"STOR\": " + k550 + "}"}}, DeviceFileState::kPutBack, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = DevicePath(kFile);
        WriteFile(path, old);
        std::unique_ptr<FtpClient> ftp = Connect();
        ASSERT_NE(ftp, nullptr);
        ftp->SetPassive(c.passive);
        LocalFile local(fresh);
        wxFile in(local.Path(), wxFile::read);
        SafeUploadResult result;
        const std::size_t mark = vmlan::LogSize(kDevice);
        {
            // The put-back connects anew: the refusal is lifted for it.
            std::unique_ptr<Scoped> faults = std::make_unique<Scoped>(kDevice, c.faults);
            std::size_t connects = 0;
            const FtpReconnect reconnect = [&]() -> std::shared_ptr<FtpClient> {
                if (connects++ == 0) faults.reset();
                return std::shared_ptr<FtpClient>(Connect().release());
            };
            result = SafeUpload(*ftp, reconnect, Target(kFile), in, c.replace, TransferHooks());
        }
        ftp.reset();
        EXPECT_EQ(result.device, c.state);
        EXPECT_TRUE(ReadFile(path) == old) << "the device's file is not what it was";
        ASSERT_TRUE(vmlan::WaitConnectionsClosed(kDevice, mark));
        EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "DELE"), c.deletes);
        EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "STOR"), c.stores);
    }
    std::remove(DevicePath(kFile).c_str());
}
