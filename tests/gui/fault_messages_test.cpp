// What the user sees when the device's FTP server answers 421 (closing) or
// 550 where the file tree expects success: the operation's own error box, the
// user's local file untouched by a download that never started, and an upload
// that is never reported done. One tree on a plain frame, one device.
#include "files/dnd_file.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/dir.h>
#include <wx/frame.h>

namespace {

const char kDevice[] = "dev";
// Each reply is a quoted JSON string, so `std::string("{\"RETR\": ") + k421 + "}"` becomes a
// one-key object that sets the device's answer to that command.
const char k421[] = "\"421 Service not available, closing control connection.\"";
const char k550[] = "\"550 Permission denied.\"";

class FaultMessagesTest : public ::testing::Test {
protected:
    // The tree, its log-in and the local folder are made once and shared, so a file written by one
    // test is still in `folder_` for the next.
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        frame_ = new wxFrame(nullptr, wxID_ANY, "faults", wxDefaultPosition, wxSize(400, 500));
        tree_ = new FTPTreeCtrl(frame_, wxPoint(0, 0), wxSize(390, 450));
        tree_->SetCredentials("ftp", "qvk");
        frame_->Show();
        PumpEvents();
        folder_ = LocalFolder();
    }

    static void TearDownTestSuite() {
        frame_->Destroy();
        PumpEvents();
        RemoveFolder(folder_);
    }

    // The host is set before the path, and `SetPath` returns whether /d: could be listed. Callers
    // assert on it so a test stops before it acts on an empty tree.
    static bool ShowSdCard() {
        tree_->SetHost(vmlan::DeviceIp(kDevice));
        return tree_->SetPath("/d:");
    }

    static std::string Local(const std::string& name) { return folder_ + "/" + name; }

    // The drop goes through the tree's own `DnDFile` target at (10, 10), as a mouse drop does.
    // Without such a target it returns false and nothing is sent.
    static bool Drop(const std::string& name) {
        wxArrayString paths;
        paths.Add(wxString::FromUTF8(Local(name).c_str()));
        auto* target = dynamic_cast<DnDFile*>(tree_->GetDropTarget());
        return target != nullptr && target->OnDropFiles(10, 10, paths);
    }

    static wxFrame* frame_;
    static FTPTreeCtrl* tree_;
    static std::string folder_;
};

wxFrame* FaultMessagesTest::frame_ = nullptr;
FTPTreeCtrl* FaultMessagesTest::tree_ = nullptr;
std::string FaultMessagesTest::folder_;

}  // namespace

TEST_F(FaultMessagesTest, RefusedDownloadKeepsTheUsersFile) {
    ASSERT_TRUE(ShowSdCard());
    // The user's file is rewritten and the fault is set anew on each pass. The config goes out of
    // scope at the end of the pass, so the 550 pass never meets the 421 fault.
    for (const char* reply : {k421, k550}) {
        SCOPED_TRACE(reply);
        WriteBytes(Local("mine.bin"), "my own file");
        vmlan::ScopedDeviceConfig refusing(kDevice, {{"ftp_replies", std::string("{\"RETR\": ") + reply + "}"}});
        ASSERT_TRUE(refusing.ok());
        // The dialogs come in this order: the file dialog picks the existing mine.bin, then the
        // download's error box appears.
        wxTEST_DIALOG(ChooseMenu(tree_, "DATA.BIN", FTPTreeCtrl::ID_SAVE_AS),
                      ExpectSaveAs("Save File DATA.BIN", wxString::FromUTF8(Local("mine.bin").c_str())),
                      ExpectMessage("Error saving file DATA.BIN."));
        EXPECT_EQ(ReadBytes(Local("mine.bin")), "my own file");
    }
    // The search runs once, after both refused downloads, and covers hidden files.
    wxArrayString left;
    wxDir::GetAllFiles(wxString::FromUTF8(folder_.c_str()), &left, "*.part",
                       wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty()) << "no partial file left behind";
}

TEST_F(FaultMessagesTest, RefusedUploadIsAnErrorAndNeverDone) {
    WriteBytes(Local("NEW.TXT"), "new file");
    for (const char* reply : {k421, k550}) {
        SCOPED_TRACE(reply);
        ASSERT_TRUE(ShowSdCard());
        // Only STOR is refused, so the log-in and listing succeed and the failure comes at the
        // transfer. That gives the file's error first and then "Aborted.".
        vmlan::ScopedDeviceConfig refusing(kDevice, {{"ftp_replies", std::string("{\"STOR\": ") + reply + "}"}});
        ASSERT_TRUE(refusing.ok());
        wxTEST_DIALOG(EXPECT_TRUE(Drop("NEW.TXT")),
                      ExpectMessage("Error transfering file NEW.TXT."),
                      ExpectMessage("Aborted."));
        EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/NEW.TXT")));
        EXPECT_FALSE(HasEntry(tree_, "NEW.TXT"));
    }
}

// The log-in itself answered 421: the drop cannot start, and says so.
TEST_F(FaultMessagesTest, LogInAnswered421StopsTheDrop) {
    WriteBytes(Local("NEW.TXT"), "new file");
    ASSERT_TRUE(ShowSdCard());
    // With PASS refused, no session exists, so `Drop` returns false and there is only the general
    // message.
    vmlan::ScopedDeviceConfig refusing(kDevice, {{"ftp_replies", std::string("{\"PASS\": ") + k421 + "}"}});
    ASSERT_TRUE(refusing.ok());
    wxTEST_DIALOG(EXPECT_FALSE(Drop("NEW.TXT")), ExpectMessage("Error transfering file(s)."));
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/NEW.TXT")));
}
