// The file pages and the CHIP.INI save behind a firewall that takes no
// incoming connections, as Windows' default one does on a machine network
// without a gateway. The workstation turns away every new inbound TCP
// connection: the scenario drops them, and tests/CMakeLists.txt runs the
// binary once more with them rejected (a reset). Every listing, transfer,
// drop, folder and CHIP.INI save still works, because this computer opens
// every data connection (PASV) and the device is never asked to connect back
// (no PORT). Where active mode is used after all (the site's setting, or a
// server that refuses PASV) and the connection cannot come, the user is told
// about the firewall within the connect-back bound.
//
// One main window and its first refresh for all tests; each test starts from
// the SD card of the one device and checks the traffic of its own steps.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "core/protocol.h"
#include "files/dnd_file.h"
#include "ftp/device_ftp_session.h"
#include "ftp/ftp_client.h"
#include "pages/page_device_options.h"
#include "pages/page_dnd.h"
#include "tests/gui/file_exchange_support.h"
#include "tests/support/device_chip_ini.h"
#include "tests/support/stopwatch.h"

#include <wx/notebook.h>

#include <algorithm>

namespace {

const char kDevice[] = "lathe";
enum { kDragAndDropPage = 1, kDeviceOptionsPage = 2 };
const char kAdvice[] =
    "The device could not open a data connection to this computer. Allow incoming TCP "
    "connections from the devices' network.";
// The longest a failed connect-back may take to be told: the bound itself,
// the probe and the pause before the log-in.
constexpr double kToldWithinSeconds = kConnectBackSeconds + 5;

// The firewall this run has (tests/lan/lan --inbound-tcp).
std::string InboundTcp() {
    return vmlan::JsonString(ReadFile(vmlan::StateDir() + "/lan.json"), "inbound_tcp");
}

// A message box whose text starts with `start`, answered with `answer`: the
// questions of the save name the changed lines, which are not this test's
// business.
class ExpectMessageStarting : public wxExpectModalBase<wxMessageDialog, ExpectMessageStarting> {
public:
    ExpectMessageStarting(const wxString& start, int answer) : start_(start), answer_(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_TRUE(dialog->GetMessage().StartsWith(start_)) << dialog->GetMessage();
        EXPECT_EQ(dialog->GetCaption(), "Varimesh");
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "message \"" + start_ + "...\""; }

private:
    wxString start_;
    int answer_;
};

class PassiveFtpTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        const std::string inbound = InboundTcp();
        ASSERT_TRUE(inbound == "drop" || inbound == "reject" || inbound == "reject-icmp")
            << "the LAN must turn incoming connections away (inbound_tcp is \"" << inbound
            << "\")";
        OpenAfterFirstRefresh(kDragAndDropPage);
        refreshPasv_ = vmlan::CountFtpCommands(kDevice, 0, "PASV");
        refreshPort_ = vmlan::CountFtpCommands(kDevice, 0, "PORT");
        drives_ = new DeviceDrives(kDevice);
    }

    static void TearDownTestSuite() {
        delete drives_;
        drives_ = nullptr;
        MainWindowTest::TearDownTestSuite();
    }

    void SetUp() override {
        ASSERT_NE(drives_, nullptr);
        drives_->Restore();
        ShowPage(kDragAndDropPage);
        ASSERT_EQ(Site().selectedSerial, 0x21);
        Click(Page()->GetSdCardButton());
        ASSERT_EQ(Tree()->GetPath(), "/d:");
    }

    static NBpageDnD* Page() { return frame_->GetDnDPage(); }
    static FTPTreeCtrl* Tree() { return Page()->GetTree(); }

    static bool Drop(const std::vector<wxString>& paths) {
        wxArrayString dropped;
        for (const wxString& path : paths) dropped.Add(path);
        auto* target = dynamic_cast<DnDFile*>(Tree()->GetDropTarget());
        EXPECT_NE(target, nullptr);
        return target != nullptr && target->OnDropFiles(10, 10, dropped);
    }

    // The device's FTP traffic since `mark`: data connections it did not
    // have to open, and at least one.
    static void ExpectPassiveOnly(std::size_t mark) {
        EXPECT_GT(vmlan::CountFtpCommands(kDevice, mark, "PASV"), 0u);
        EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "PORT"), 0u);
    }

    inline static DeviceDrives* drives_ = nullptr;
    inline static std::size_t refreshPasv_ = 0;
    inline static std::size_t refreshPort_ = 0;
};

}  // namespace

TEST_F(PassiveFtpTest, TheConnectionTestReadChipIniOverPassiveConnections) {
    const DeviceInfo* device = Site().devices.Find(0x21);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->chipIniLoaded);
    EXPECT_TRUE(device->hasDriveD);
    EXPECT_GT(refreshPasv_, 0u);
    EXPECT_EQ(refreshPort_, 0u);
}

TEST_F(PassiveFtpTest, TheDragAndDropPageListsSavesAndReplaces) {
    const std::size_t mark = vmlan::LogSize(kDevice);
    Click(Page()->GetSdCardButton());
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"BIG.BIN", "DROP", "P1.NC"}));

    TemporaryFolder local;
    const wxString saved = wxString::FromUTF8(local.path() + "/big.bin");
    wxTEST_DIALOG(ChooseMenu(Tree(), "BIG.BIN", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectSaveAs("Save File BIG.BIN", saved));
    EXPECT_TRUE(ReadFile(local.path() + "/big.bin") == Pattern(1048577))
        << "1 MiB + 1 B, byte for byte";

    const std::string dropped = local.path() + "/P1.NC";
    WriteFile(dropped, "G1 X10\r\nM30\r\n");
    wxTEST_DIALOG(EXPECT_TRUE(Drop({wxString::FromUTF8(dropped)})),
                  ExpectYesAll("Do you really want to replace file P1.NC?", wxYES));
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/P1.NC")), "G1 X10\r\nM30\r\n");
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"BIG.BIN", "DROP", "P1.NC"}));
    ExpectPassiveOnly(mark);
}

TEST_F(PassiveFtpTest, AFolderGoesUpAndComesBackWhole) {
    const struct {
        const char* path;
        std::size_t size;
    } files[] = {{"JOB/EMPTY.NC", 0}, {"JOB/P2.NC", 1000}, {"JOB/SUB/T.BIN", 300000}};
    TemporaryFolder local;
    const auto at = [&local](const std::string& path) { return local.path() + "/" + path; };
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(at("JOB/SUB")), wxS_DIR_DEFAULT,
                                  wxPATH_MKDIR_FULL));
    for (const auto& file : files) WriteFile(at(file.path), Pattern(file.size));

    const std::size_t mark = vmlan::LogSize(kDevice);
    Activate(Tree(), "DROP");
    PumpEvents();
    ASSERT_EQ(Tree()->GetPath(), "/d:/DROP");
    EXPECT_TRUE(Drop({wxString::FromUTF8(at("JOB"))}));
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadFile(DeviceFile(kDevice, std::string("d:/DROP/") + file.path)) ==
                    Pattern(file.size));
    }
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"JOB"}));

    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(at("back")), wxS_DIR_DEFAULT));
    wxTEST_DIALOG(ChooseMenu(Tree(), "JOB", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectFolder(wxString::FromUTF8(at("back"))));
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadFile(at(std::string("back/") + file.path)) == Pattern(file.size));
    }
    ExpectPassiveOnly(mark);
}

TEST_F(PassiveFtpTest, DeviceOptionsSavesChipIni) {
    ShowPage(kDeviceOptionsPage);
    NBpageDeviceOptions* options = frame_->GetDeviceOptionsPage();
    const std::string before = vmlan::StoredChipIni(kDevice);
    ASSERT_NE(before.find("NAME=lathe\r\n"), std::string::npos);
    options->GetDeviceNameField()->ChangeValue("TURNER");
    const std::size_t mark = vmlan::LogSize(kDevice);
    // The device refuses the network command (as this one is set to): the
    // file is saved, and the reboot it waits for is declined.
    wxTEST_DIALOG(ClickAndRecord(options->GetSaveButton()),
                  ExpectMessageStarting("Save the settings and reboot lathe?", wxID_YES),
                  ExpectMessageStarting("Password wrong or needed!", wxID_NO));
    EXPECT_EQ(vmlan::StoredChipIni(kDevice),
              vmlan::Replaced(before, "NAME=lathe\r\n", "NAME=TURNER\r\n"));
    EXPECT_GT(vmlan::CountFtpCommands(kDevice, mark, "STOR", "CHIP.INI"), 0u);
    ExpectPassiveOnly(mark);
    vmlan::ChangeStoredChipIni(kDevice, before);
}

// Active mode set for a site: the device cannot connect back through this
// firewall, and the listing says so, within the connect-back bound (not the
// minute and more the device takes to give up).
TEST_F(PassiveFtpTest, ActiveModeSetForTheSiteIsToldToAllowIncomingConnections) {
    const ScopedFtpMode active(FtpTransferMode::kActive);
    const std::size_t mark = vmlan::LogSize(kDevice);
    Stopwatch watch;
    wxTEST_DIALOG(Click(Page()->GetSdCardButton()), ExpectMessage(kAdvice));
    EXPECT_LT(watch.Seconds(), kToldWithinSeconds);
    EXPECT_TRUE(Labels(Tree()).empty());
    EXPECT_GT(vmlan::CountFtpCommands(kDevice, mark, "PORT"), 0u);
    EXPECT_EQ(vmlan::CountFtpCommands(kDevice, mark, "PASV"), 0u);
}

// A server that refuses PASV is asked to connect back; behind this firewall
// that fails too, and only then does the advice come.
TEST_F(PassiveFtpTest, AServerRefusingPassiveModeIsAskedToConnectBackAndTheFailureTold) {
    vmlan::ScopedDeviceConfig refusing(kDevice,
                                       {{"ftp_replies", R"({"PASV": "502 Not implemented."})"}});
    ASSERT_TRUE(refusing.ok());
    const std::size_t mark = vmlan::LogSize(kDevice);
    Stopwatch watch;
    wxTEST_DIALOG(Click(Page()->GetSdCardButton()), ExpectMessage(kAdvice));
    EXPECT_LT(watch.Seconds(), kToldWithinSeconds);
    EXPECT_TRUE(Labels(Tree()).empty());
    const std::vector<std::string> sent = vmlan::FtpCommands(kDevice, mark);
    const auto pasv = std::find(sent.begin(), sent.end(), "PASV");
    ASSERT_NE(pasv, sent.end());
    EXPECT_TRUE(std::any_of(pasv, sent.end(),
                            [](const std::string& line) { return line.rfind("PORT ", 0) == 0; }))
        << "PORT after the refused PASV";
}
