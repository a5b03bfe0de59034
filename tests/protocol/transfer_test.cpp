// The file exchange without a window, against the simulator (transfer.json):
// a drop over files that are there follows each answer to the replace
// question, a folder goes up whole, a save whose connection breaks leaves no
// cut file here, and a cancel in the middle leaves the device and this
// computer whole. What is checked is what the device's disk and the local
// folder hold afterwards, byte for byte.
#include "core/cancel.h"
#include "ftp/kept_files.h"
#include "transfer/file_exchange.h"
#include "tests/support/files.h"
#include "tests/support/lan_checks.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const auto* const kInLan = ::testing::AddGlobalTestEnvironment(new InVirtualLan);

const char kDevice[] = "xfer";
constexpr std::int32_t kSerial = 0x50;

// A file of the device's drive D: as the simulator keeps it.
std::string OnDevice(const std::string& path) {
    return vmlan::HostPath(vmlan::StateDir() + "/fs/" + kDevice + "/d:/" + path);
}

DeviceAccess Access() {
    DeviceAccess access;
    access.address = vmlan::DeviceIp(kDevice);
    access.ftp = LogIn{"ftp", "qvk"};
    return access;
}

TransferPlace Place(const wxString& folder) {
    TransferPlace place;
    place.folder = folder;
    place.serial = kSerial;
    return place;
}

// Several transfer chunks, so a cancel or a break lands halfway.
std::string Bytes(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + seed) % 251);
    return data;
}

// A local folder of the test's own, removed afterwards.
class LocalFolder {
public:
    LocalFolder() : path_(MakeTempFolder("varimesh-transfer")) {}
    ~LocalFolder() {
        if (!path_.empty()) wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
    }
    std::string Path(const std::string& name = "") const {
        return name.empty() ? path_ : path_ + "/" + name;
    }
    // Every file below the folder, relative, sorted.
    std::vector<std::string> Files() const {
        wxArrayString found;
        wxDir::GetAllFiles(path_, &found, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        std::vector<std::string> names;
        for (const wxString& file : found)
            names.push_back(file.Mid(path_.size() + 1).ToStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Records what the operation reports; `moved` (by time) and `checked` (before
// every chunk) may stop it.
class Recorder : public TransferObserver {
public:
    void Connected() override { connected = true; }
    void FileStarts(const wxString& name, long long total) override {
        files.push_back(wxFileName(name).GetFullName().ToStdString());
        totals.push_back(total);
        checks = 0;
    }
    bool Cancelled() override {
        ++checks;
        if (checked) checked(files.empty() ? std::string() : files.back(), checks);
        return false;
    }
    void Moved(std::uint64_t done) override {
        if (moved) moved(files.empty() ? std::string() : files.back(), done);
    }

    bool connected = false;
    std::vector<std::string> files;
    std::vector<long long> totals;
    std::function<void(const std::string& file, std::uint64_t done)> moved;
    std::function<void(const std::string& file, int checks)> checked;
    int checks = 0;
};

bool Listed(const TransferReport& report, const wxString& name) {
    return std::any_of(report.listing.begin(), report.listing.end(),
                       [&name](const ListingEntry& entry) { return entry.name == name; });
}

}  // namespace

// Two dropped files that are both on the device: each answer to the replace
// question leaves the device with what it says, asks as often as it says, and
// never touches the local files.
TEST(Transfer, ADropOverExistingFilesFollowsTheAnswer) {
    const ScopedDataFolder data("varimesh-transfer-data");
    const std::string old1 = "old one\r\n", old2 = "old two, a little longer\r\n";
    const std::string new1 = Bytes(70000, 1), new2 = Bytes(2000, 2);
    const struct {
        const char* name;
        ReplaceAnswer answer;
        TransferOutcome outcome;
        int asked;
        bool oneReplaced;
        bool twoReplaced;
    } cases[] = {
        {"yes to each", ReplaceAnswer::Yes, TransferOutcome::Done, 2, true, true},
        {"no to each", ReplaceAnswer::No, TransferOutcome::Done, 2, false, false},
        {"yes to all", ReplaceAnswer::YesToAll, TransferOutcome::Done, 1, true, true},
        {"no to all", ReplaceAnswer::NoToAll, TransferOutcome::Done, 1, false, false},
        {"cancel", ReplaceAnswer::Cancel, TransferOutcome::Cancelled, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(OnDevice("DROP/ONE.NC"), old1);
        WriteFile(OnDevice("DROP/TWO.NC"), old2);
        LocalFolder local;
        WriteFile(local.Path("ONE.NC"), new1);
        WriteFile(local.Path("TWO.NC"), new2);
        std::vector<ReplaceCase> questions;
        TransferCalls calls;
        calls.askReplace = [&](const ReplaceCase& question) {
            questions.push_back(question);
            return c.answer;
        };
        Recorder recorder;
        calls.observer = &recorder;
        wxArrayString paths;
        paths.Add(local.Path("ONE.NC"));
        paths.Add(local.Path("TWO.NC"));
        const std::size_t mark = vmlan::LogSize(kDevice);
        const TransferReport report = DropFiles(Access(), Place("/d:/DROP"), paths, calls);

        EXPECT_EQ(report.outcome, c.outcome) << ToString(report.outcome);
        ASSERT_EQ(static_cast<int>(questions.size()), c.asked);
        EXPECT_EQ(questions[0].name, "ONE.NC");
        EXPECT_EQ(questions[0].existing.size, static_cast<long long>(old1.size()));
        EXPECT_EQ(questions[0].incoming.name, local.Path("ONE.NC"));
        EXPECT_EQ(questions[0].incoming.size, static_cast<long long>(new1.size()));
        EXPECT_FALSE(questions[0].incoming.date.empty());
        EXPECT_TRUE(ReadFile(OnDevice("DROP/ONE.NC")) == (c.oneReplaced ? new1 : old1));
        EXPECT_TRUE(ReadFile(OnDevice("DROP/TWO.NC")) == (c.twoReplaced ? new2 : old2));
        // A file kept stays unasked-for on the wire: no STOR, no DELE.
        if (!c.oneReplaced) {
            EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "DELE", "ONE.NC"), 0u);
        }
        if (!c.twoReplaced) {
            EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "STOR", "TWO.NC"), 0u);
        }
        EXPECT_TRUE(ReadFile(local.Path("ONE.NC")) == new1);
        EXPECT_TRUE(ReadFile(local.Path("TWO.NC")) == new2);
        // The folder afterwards, read on the drop's own session.
        EXPECT_TRUE(report.listed);
        EXPECT_TRUE(Listed(report, "ONE.NC") && Listed(report, "TWO.NC"));
    }
}

// A dropped folder is made with all in it; dropped again, the folder that is
// there is filled, each file there asked about, and no second folder made.
TEST(Transfer, AFolderGoesUpWholeAndIsFilledAgainInPlace) {
    const ScopedDataFolder data("varimesh-transfer-data");
    LocalFolder local;
    ASSERT_TRUE(wxFileName::Mkdir(local.Path("PROGS/SUB"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const std::string p1 = Bytes(150000, 3), p2 = "G0 X2\r\nM30\r\n";
    WriteFile(local.Path("PROGS/P1.NC"), p1);
    WriteFile(local.Path("PROGS/SUB/P2.NC"), p2);
    wxFileName::Rmdir(wxString(OnDevice("DROP/PROGS")), wxPATH_RMDIR_RECURSIVE);
    wxArrayString paths;
    paths.Add(local.Path("PROGS"));

    int asked = 0;
    TransferCalls calls;
    calls.askReplace = [&asked](const ReplaceCase&) {
        ++asked;
        return ReplaceAnswer::YesToAll;
    };
    std::size_t mark = vmlan::LogSize(kDevice);
    TransferReport report = DropFiles(Access(), Place("/d:/DROP"), paths, calls);
    EXPECT_EQ(report.outcome, TransferOutcome::Done) << ToString(report.outcome);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ReadFile(OnDevice("DROP/PROGS/P1.NC")) == p1);
    EXPECT_TRUE(ReadFile(OnDevice("DROP/PROGS/SUB/P2.NC")) == p2);
    EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "MKD", "PROGS"), 1u);
    EXPECT_TRUE(Listed(report, "PROGS"));

    const std::string p1b = Bytes(90000, 4);
    WriteFile(local.Path("PROGS/P1.NC"), p1b);
    mark = vmlan::LogSize(kDevice);
    report = DropFiles(Access(), Place("/d:/DROP"), paths, calls);
    EXPECT_EQ(report.outcome, TransferOutcome::Done) << ToString(report.outcome);
    EXPECT_EQ(asked, 1) << "yes to all answers the rest";
    EXPECT_TRUE(ReadFile(OnDevice("DROP/PROGS/P1.NC")) == p1b);
    EXPECT_TRUE(ReadFile(OnDevice("DROP/PROGS/SUB/P2.NC")) == p2);
    EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "MKD"), 0u);
}

// The device breaks off a download: the save stops there with the file and
// the FTP failure named, the files saved before are whole, the local file of
// that name is still the user's, and no partial file stays.
TEST(Transfer, ASaveWhoseConnectionBreaksLeavesNoCutFile) {
    const std::string big = Pattern(3145728);
    WriteFile(OnDevice("SAVE/SUB/BIG.BIN"), big);
    const Scoped faults(kDevice, {{"ftp_break_retr_after", "100000"}});
    const std::string mine = "the user's own BIG.BIN\r\n";

    // The folder as the tree would have listed it, and everything in it.
    std::vector<ListingEntry> shown;
    ASSERT_EQ(ListFolder(Access(), Place("/d:/SAVE"), &shown, TransferCalls()).outcome,
              TransferOutcome::Done);
    std::vector<ListingEntry> chosen;
    for (const char* name : {"A.TXT", "SUB", "Z.TXT"}) {
        const auto found = std::find_if(shown.begin(), shown.end(),
                                        [name](const ListingEntry& e) { return e.name == name; });
        ASSERT_NE(found, shown.end()) << name;
        chosen.push_back(*found);
    }
    {
        SCOPED_TRACE("into a folder");
        LocalFolder local;
        ASSERT_TRUE(wxFileName::Mkdir(local.Path("SUB"), wxS_DIR_DEFAULT));
        WriteFile(local.Path("SUB/BIG.BIN"), mine);
        int asked = 0;
        TransferCalls calls;
        calls.askReplace = [&asked](const ReplaceCase&) {
            ++asked;
            return ReplaceAnswer::Yes;
        };
        const TransferReport report =
            SaveEntriesInto(Access(), Place("/d:/SAVE"), chosen, shown,
                            NameCase::kIgnoredAscii, local.Path(), calls);
        EXPECT_EQ(report.outcome, TransferOutcome::Broken) << ToString(report.outcome);
        EXPECT_EQ(report.step, TransferStep::SaveFile);
        EXPECT_EQ(report.name, "BIG.BIN");
        EXPECT_NE(report.failure, FtpFailure::None) << ToString(report.failure);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(ReadFile(local.Path("A.TXT")) == "first file\r\n");
        EXPECT_TRUE(ReadFile(local.Path("SUB/BIG.BIN")) == mine) << "the user's file was spoilt";
        for (const std::string& file : local.Files()) {
            EXPECT_EQ(file.find(".part"), std::string::npos) << "left: " << file;
            if (file == "SUB/B.NC") {
                EXPECT_TRUE(ReadFile(local.Path(file)) == "G0 X1\r\nM30\r\n");
            }
        }
        EXPECT_FALSE(FileThere(local.Path("Z.TXT"))) << "the save went on after the break";
    }
    {
        SCOPED_TRACE("one file");
        LocalFolder local;
        WriteFile(local.Path("BIG.BIN"), mine);
        Recorder recorder;
        TransferCalls calls;
        calls.observer = &recorder;
        const TransferReport report = SaveFile(Access(), Place("/d:/SAVE/SUB"), "BIG.BIN", -1,
                                               local.Path("BIG.BIN"), calls);
        EXPECT_EQ(report.outcome, TransferOutcome::Broken) << ToString(report.outcome);
        EXPECT_EQ(report.name, "BIG.BIN");
        EXPECT_TRUE(recorder.connected);
        ASSERT_EQ(recorder.totals.size(), 1u);
        EXPECT_EQ(recorder.totals[0], static_cast<long long>(big.size())) << "SIZE as the total";
        EXPECT_TRUE(ReadFile(local.Path("BIG.BIN")) == mine);
        EXPECT_EQ(local.Files(), std::vector<std::string>{"BIG.BIN"});
    }
}

// A cancel from the progress hook in the middle of a file: a drop puts the
// previous version back and keeps the file sent before; a save keeps what
// was whole and leaves nothing of the file it was on.
TEST(Transfer, ACancelInTheMiddleLeavesNothingCut) {
    const ScopedDataFolder data("varimesh-transfer-data");
    // A slow link: the progress hook reports by time, so the cancel lands
    // inside a file, not after its last byte.
    const Scoped slow(kDevice, {{"ftp_data_rate", "4194304"}});
    {
        SCOPED_TRACE("drop");
        const std::string old2 = "the device's C2\r\n";
        std::remove(OnDevice("DROP/C1.BIN").c_str());
        WriteFile(OnDevice("DROP/C2.BIN"), old2);
        LocalFolder local;
        const std::string c1 = Bytes(2500000, 5), c2 = Bytes(6500000, 6);
        WriteFile(local.Path("C1.BIN"), c1);
        WriteFile(local.Path("C2.BIN"), c2);
        CancelToken token;
        Recorder recorder;
        // An upload's bytes go into the socket's buffers faster than the link
        // takes them, so the drop is cancelled by chunks: after the previous
        // version has come here (one chunk) and some of the new one went out.
        recorder.checked = [&token](const std::string& file, int checks) {
            if (file == "C2.BIN" && checks == 5) token.Cancel();
        };
        TransferCalls calls;
        calls.askReplace = [](const ReplaceCase&) { return ReplaceAnswer::Yes; };
        calls.observer = &recorder;
        calls.cancel = &token;
        wxArrayString paths;
        paths.Add(local.Path("C1.BIN"));
        paths.Add(local.Path("C2.BIN"));
        const TransferReport report = DropFiles(Access(), Place("/d:/DROP"), paths, calls);
        ASSERT_TRUE(token.IsCancelled());
        EXPECT_EQ(report.outcome, TransferOutcome::UploadFailed) << ToString(report.outcome);
        EXPECT_EQ(report.name, "C2.BIN");
        EXPECT_EQ(report.upload.transfer, TransferResult::Cancelled);
        EXPECT_EQ(report.upload.device, DeviceFileState::kPutBack)
            << ToString(report.upload.device);
        EXPECT_TRUE(ReadFile(OnDevice("DROP/C1.BIN")) == c1);
        EXPECT_TRUE(ReadFile(OnDevice("DROP/C2.BIN")) == old2) << "the previous version is gone";
        EXPECT_TRUE(ReadFile(local.Path("C2.BIN")) == c2);
    }
    {
        SCOPED_TRACE("save");
        WriteFile(OnDevice("SAVE/SUB/BIG.BIN"), Pattern(3145728));
        LocalFolder local;
        CancelToken token;
        Recorder recorder;
        recorder.moved = [&token](const std::string& file, std::uint64_t done) {
            if (file == "BIG.BIN" && done > 1000000) token.Cancel();
        };
        TransferCalls calls;
        calls.observer = &recorder;
        calls.cancel = &token;
        std::vector<ListingEntry> shown;
        ASSERT_EQ(ListFolder(Access(), Place("/d:/SAVE"), &shown, TransferCalls()).outcome,
                  TransferOutcome::Done);
        ListingEntry sub;
        sub.name = "SUB";
        sub.isDirectory = true;
        const TransferReport report =
            SaveEntriesInto(Access(), Place("/d:/SAVE"), {sub}, shown, NameCase::kIgnoredAscii,
                            local.Path(), calls);
        ASSERT_TRUE(token.IsCancelled());
        EXPECT_EQ(report.outcome, TransferOutcome::Cancelled) << ToString(report.outcome);
        for (const std::string& file : local.Files()) {
            EXPECT_NE(file, "SUB/BIG.BIN") << "a cut file was left";
            EXPECT_EQ(file.find(".part"), std::string::npos) << "left: " << file;
        }
    }
}
