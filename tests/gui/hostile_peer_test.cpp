// Every fault mode of a hostile or broken peer against the operations it
// threatens: the first refresh (search and connection test), a listing of the
// file tree, Save as, a drop, the load of CHIP.INI and the shell listing
// behind the "FTP" button. For each: the operation fails with its own message
// (or, for an intruder, succeeds with the device's real data) within its
// deadline, the program's memory grows by less than 16 MiB, and nothing is
// lost: the user's local file and the device's files stay as they were, no
// partial download is left beside the user's files, and a failed upload is
// neither on the device nor in the tree.
//
// The long deadlines are shortened through Deadlines() so the table runs in
// about two minutes; the connect-back wait keeps its real 10 s.
#include "config/chip_ini_transfer.h"
#include "core/device_info.h"
#include "core/protocol.h"
#include "files/dnd_file.h"
#include "ftp/ftp_client.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "tests/gui/file_exchange_support.h"
#include "tests/support/stopwatch.h"

#include <wx/dir.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>

namespace {

const char kDevice[] = "dev";
constexpr std::int32_t kSerial = 0x10;
constexpr double kMaxGrowthMiB = 16;
const char kAdvice[] =
    "The device could not open a data connection to this computer. Allow incoming TCP "
    "connections from the devices' network.";

enum class Op { Refresh, Listing, SaveAs, Drop, ChipIni, SessionListing };

const char* OpName(Op op) {
    switch (op) {
    case Op::Refresh: return "first refresh";
    case Op::Listing: return "listing";
    case Op::SaveAs: return "Save as";
    case Op::Drop: return "drop";
    case Op::ChipIni: return "CHIP.INI load";
    case Op::SessionListing: return "FTP button";
    }
    return "?";
}

// What one operation must show under one fault.
struct Case {
    Op op;
    std::vector<wxString> messages;  // in order; none: no box at all
    double seconds;                  // the operation ends before this
    bool succeeds = false;           // an intruder is turned away: real data
};

struct Fault {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<Case> cases;
    // The fault lives in active mode (the device connects back): the tree
    // works in it as for a site whose setting asks for it.
    bool active = false;
};

const wxString kSaveError = "Error saving file DATA.BIN.";
const wxString kDropError = "Error transfering file NEW.TXT.";
const wxString kDropConnectError = "Error transfering file(s).";
// A drop whose folder could not be listed sends nothing into it.
const wxString kDropUnread = "The folder /d: could not be read, so it is not known which files in "
                             "it would be replaced. Nothing was changed on the device.";
// A STOR refused: no DELE follows, the device is as it was.
const wxString kDropUnchanged = kDropError + " Nothing was changed on the device.";
// Follows the message of an operation the device stopped answering in.
const wxString kStopped =
    "\n\nThe device stopped answering. Make sure it is switched on and connected to the "
    "network, then try again.";

// Fixed replies instead of the command's work: "421" also closes the
// control connection, as a server that is going away does.
const char k421[] = "421 Service not available, closing control connection.";
const char k550[] = "550 Permission denied.";
std::string Replies(std::initializer_list<const char*> commands, const char* reply) {
    std::string json = "{";
    for (const char* command : commands)
        json += std::string(json.size() > 1 ? ", " : "") + "\"" + command + "\": \"" + reply + "\"";
    return json + "}";
}

double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// One test a fault mode; each also runs alone (ctest runs them in groups).
class HostilePeerTest : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        frame_ = new TreeFrame("hostile");
        tree_ = frame_->DeviceTree();
        folder_ = LocalFolder();
        // No path yet: nothing is listed until an operation asks.
        tree_->SetAddress(vmlan::DeviceIp(kDevice));
        // Short deadlines where the real ones are long; each real one is
        // the same code with a larger number.
        Deadlines().ftpReplySeconds = 3;
        Deadlines().transferStallSeconds = 3;
        Deadlines().wholeTransferSeconds = 6;
        Deadlines().sessionSeconds = 3;
        // Warm up once with a healthy device: the first listing, search and
        // log-in bring in lazily made library state that is not growth.
        WriteFile(Local("mine.bin"), "my own file");
        warmedUp_ = Run(Op::Listing, {}) && Run(Op::Refresh, {}) && Run(Op::ChipIni, {}) &&
                    Run(Op::SessionListing, {});
    }

    static void TearDownTestSuite() {
        Deadlines() = OperationDeadlines();
        delete frame_;
        frame_ = nullptr;
        RemoveFolder(folder_);
    }

    static std::string Local(const std::string& name) { return folder_ + "/" + name; }

    // The files that must survive every fault, as they are now.
    static std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> files;
        for (const char* path : {"d:/DATA.BIN", "d:/OLD.TXT", "a:/CHIP.INI"})
            files[path] = ReadFile(DeviceFile(kDevice, path));
        files["local mine.bin"] = ReadFile(Local("mine.bin"));
        return files;
    }

    // Runs one operation; the message boxes it shows are checked against
    // `expected`, in order.
    static bool Run(Op op, const std::vector<wxString>& expected);

    // Partial downloads left in the local folder.
    static std::size_t PartialFiles() {
        wxArrayString left;
        wxDir::GetAllFiles(wxString::FromUTF8(folder_), &left, "*.part", wxDIR_FILES | wxDIR_HIDDEN);
        return left.size();
    }

    static TreeFrame* frame_;
    static FTPTreeCtrl* tree_;
    static std::string folder_;
    static bool warmedUp_;
};

TreeFrame* HostilePeerTest::frame_ = nullptr;
FTPTreeCtrl* HostilePeerTest::tree_ = nullptr;
std::string HostilePeerTest::folder_;
bool HostilePeerTest::warmedUp_ = false;

// Answers the message boxes in order and fails on any other; a box shown
// by no expectation at all fails through NoDialogExpected.
class ExpectMessages : public wxModalDialogHook {
public:
    explicit ExpectMessages(const std::vector<wxString>& texts) : texts_(texts) { Register(); }
    ~ExpectMessages() override {
        Unregister();
        EXPECT_EQ(next_, texts_.size()) << "message boxes missing, first: "
                                        << (next_ < texts_.size() ? texts_[next_] : wxString());
    }

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        const wxString text = box ? box->GetMessage() : dialog->GetTitle();
        if (next_ < texts_.size() && box && text == texts_[next_]) {
            EXPECT_EQ(box->GetCaption(), "Varimesh");
            ++next_;
        } else {
            ADD_FAILURE() << "unexpected dialog: " << text;
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

public:
    std::size_t Shown() const { return next_; }

private:
    std::vector<wxString> texts_;
    std::size_t next_ = 0;
};

bool HostilePeerTest::Run(Op op, const std::vector<wxString>& expected) {
    ExpectMessages boxes(expected);
    const wxString host = vmlan::DeviceIp(kDevice);
    switch (op) {
    case Op::Refresh: {
        if (SearchDevices() != SearchResult::Done || devices.Find(kSerial) == nullptr) return false;
        TestDevice(kSerial);
        const DeviceInfo* record = devices.Find(kSerial);
        return record && record->chipIniLoaded && !record->sessionFailed &&
               record->versionText == "1.23";
    }
    case Op::Listing:
        return tree_->SetPath("/d:") && HasEntry(tree_, "DATA.BIN") && !HasEntry(tree_, "FORGED.TXT");
    case Op::SaveAs: {
        const bool saved = tree_->SaveRemoteFile("DATA.BIN", wxString::FromUTF8(Local("mine.bin")));
        return saved && ReadFile(Local("mine.bin")) == Pattern(200000);
    }
    case Op::Drop: {
        WriteFile(Local("NEW.TXT"), Pattern(300000));
        wxArrayString paths;
        paths.Add(wxString::FromUTF8(Local("NEW.TXT")));
        auto* target = dynamic_cast<DnDFile*>(tree_->GetDropTarget());
        // A drop reports every failure in a box; without one it is done.
        return target && target->OnDropFiles(10, 10, paths) && boxes.Shown() == 0 &&
               ReadFile(DeviceFile(kDevice, "d:/NEW.TXT")) == Pattern(300000);
    }
    case Op::ChipIni: {
        DeviceInfo device;
        FtpClient ftp;
        ftp.SetUser("ftp");
        ftp.SetPassword("qvk");
        if (!ftp.Connect(host)) return false;
        LoadChipIni(ftp, device);
        return device.chipIniLoaded;
    }
    case Op::SessionListing:
        tree_->ListViaSession();
        return HasEntry(tree_, "README.TXT");
    }
    return false;
}

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"endless multi-line reply",
         {{"ftp_endless_reply", "\"CWD\""}},
         {{Op::Refresh, {}, 15},
          {Op::Listing, {}, 5},
          {Op::SaveAs, {kSaveError}, 5},
          {Op::Drop, {kDropConnectError}, 5},
          {Op::ChipIni, {}, 5}}},
        {"endless 1xx replies instead of the end of a transfer",
         {{"ftp_endless_1xx", "true"}},
         {{Op::Refresh, {}, 15},
          {Op::Listing, {}, 5},
          {Op::SaveAs, {kSaveError}, 5},
          {Op::Drop, {kDropUnread, "Aborted."}, 5},
          {Op::ChipIni, {}, 5}}},
        {"endless file",
         {{"ftp_endless_data", "[\"RETR\"]"}},
         {{Op::Refresh, {}, 15}, {Op::ChipIni, {}, 5}}},
        {"endless LIST",
         {{"ftp_endless_data", "[\"LIST\", \"NLST\"]"}},
         {{Op::Listing, {}, 10}, {Op::Drop, {kDropUnread, "Aborted."}, 10}}},
        {"stall in the middle of a transfer",
         {{"ftp_stall_after", "100"}},
         {{Op::Refresh, {}, 15},
          {Op::Listing, {}, 5},
          {Op::SaveAs, {kSaveError + kStopped}, 5},
          {Op::Drop, {kDropUnread + kStopped, "Aborted."}, 10},
          {Op::ChipIni, {}, 5}}},
        {"trickle on the control connection",
         {{"ftp_trickle_ms", "1000"}},
         {{Op::Refresh, {}, 15},
          {Op::Listing, {}, 5},
          {Op::SaveAs, {kSaveError + kStopped}, 5},
          {Op::Drop, {kDropConnectError + kStopped}, 5},
          {Op::ChipIni, {}, 5}}},
        {"trickle on the data connection",
         {{"ftp_data_trickle_ms", "200"}},
         {{Op::Refresh, {}, 15},
          {Op::Listing, {}, 5},
          {Op::SaveAs, {kSaveError + kStopped}, 5},
          {Op::ChipIni, {}, 5}}},
        {"shell token without separators",
         {{"shell_endless_token", "\"greeting\""}},
         {{Op::Refresh, {}, 20}, {Op::SessionListing, {}, 5}}},
        {"shell trickling one byte every 300 ms",
         {{"shell_byte_delay_ms", "300"}},
         {{Op::Refresh, {}, 40}, {Op::SessionListing, {}, 6}}},
        {"intruder connecting first to the announced port",
         {{"ftp_intruder_ip", "\"198.18.0.77\""}},
         {{Op::Listing, {}, 5, true},
          {Op::SaveAs, {}, 5, true},
          {Op::Drop, {}, 5, true}},
         true},
        {"device that never connects back",
         {{"ftp_active_150_first", "true"}, {"ftp_active_never_connect", "true"}},
         {{Op::Listing, {kAdvice}, kConnectBackSeconds + 3},
          {Op::SaveAs, {kSaveError + "\n\n" + kAdvice}, kConnectBackSeconds + 3},
          {Op::Drop, {kDropUnread + "\n\n" + kAdvice, "Aborted."}, kConnectBackSeconds + 3}},
         true},
        // Refusals where the tree expects success: the operation's own box.
        {"transfers answered 421 closing the connection",
         {{"ftp_replies", Replies({"RETR", "STOR"}, k421)}},
         {{Op::SaveAs, {kSaveError}, 5}, {Op::Drop, {kDropUnchanged, "Aborted."}, 5}}},
        {"transfers answered 550 permission denied",
         {{"ftp_replies", Replies({"RETR", "STOR"}, k550)}},
         {{Op::SaveAs, {kSaveError}, 5}, {Op::Drop, {kDropUnchanged, "Aborted."}, 5}}},
        {"log-in answered 421 closing the connection",
         {{"ftp_replies", Replies({"PASS"}, k421)}},
         {{Op::Drop, {kDropConnectError}, 5}}},
        // A server without passive mode is asked to connect back instead,
        // and every operation gets through (this workstation takes incoming
        // connections).
        {"PASV refused",
         {{"ftp_replies", Replies({"PASV"}, "502 Command not implemented.")}},
         {{Op::Listing, {}, 5, true}, {Op::SaveAs, {}, 5, true}, {Op::Drop, {}, 5, true}}},
    };
    return faults;
}

}  // namespace

TEST_P(HostilePeerTest, AgainstTheOperationsItThreatens) {
    ASSERT_TRUE(warmedUp_) << "the healthy device did not answer every operation";
    const Fault& fault = Faults()[GetParam()];
    WriteFile(Local("mine.bin"), "my own file");
    for (const Case& c : fault.cases) {
        SCOPED_TRACE(std::string(fault.name) + " / " + OpName(c.op));
        const auto before = Snapshot();
        const double memoryBefore = ResidentMiB();
        const std::size_t mark = vmlan::LogSize(kDevice);
        bool succeeded = false;
        double seconds = 0;
        {
            const ScopedFtpMode mode(fault.active ? FtpTransferMode::kActive
                                                  : PreferredFtpTransferMode());
            vmlan::ScopedDeviceConfig faulty(kDevice, fault.keys);
            ASSERT_TRUE(faulty.ok());
            Stopwatch watch;
            succeeded = Run(c.op, c.messages);
            seconds = watch.Seconds();
        }
        const double growth = ResidentMiB() - memoryBefore;
        std::printf("%-55s %-14s %s after %5.1f s, memory %+6.1f MiB\n", fault.name,
                    OpName(c.op), succeeded ? "done" : "failed", seconds, growth);
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_LT(seconds, c.seconds);
        EXPECT_LT(growth, kMaxGrowthMiB);
        // Nothing lost: the device's files and the user's own file.
        auto after = Snapshot();
        if (c.succeeds && c.op == Op::SaveAs) {
            EXPECT_EQ(after["local mine.bin"], Pattern(200000));
            after["local mine.bin"] = before.at("local mine.bin");
            WriteFile(Local("mine.bin"), "my own file");
        }
        EXPECT_TRUE(after == before) << "a file changed";
        EXPECT_EQ(PartialFiles(), 0u) << "a partial download was left behind";
        if (c.op == Op::Drop && !succeeded) {
            EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/NEW.TXT"))) << "a failed upload is there";
            EXPECT_FALSE(HasEntry(tree_, "NEW.TXT")) << "a failed upload is listed";
        }
        // What a broken upload left is the next drop's business.
        std::remove(DeviceFile(kDevice, "d:/NEW.TXT").c_str());
        if (fault.keys.front().first == "ftp_intruder_ip") {
            // Turned away at once: it never got an upload's bytes.
            EXPECT_NE(vmlan::WaitLog(kDevice, "ftp_intruder_done", "", mark, 5), "");
            for (const std::string& line : vmlan::LogEvents(kDevice, "ftp_intruder_done", mark))
                EXPECT_EQ(vmlan::JsonLiteral(line, "received"), "0") << "the intruder got data";
        }
    }
}

namespace {

// The fault's name as a test name: "endless LIST" -> endless_LIST.
std::string FaultName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name = Faults()[info.param].name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Faults, HostilePeerTest,
                         ::testing::Range<std::size_t>(0, Faults().size()), FaultName);
