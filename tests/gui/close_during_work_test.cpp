// Closing the main window while a network operation waits on a device that
// has stopped answering: a listing, a delete, and the log-in of a Save as.
// The close comes from inside the operation's socket wait, the way the close
// box, Alt+X or File > Exit reach the program then. The window must not go
// while the operation still works on its tree (the sanitizer build runs this
// test too and reports any use of freed memory); the operation gives up at
// once, and the window closes by itself afterwards.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "core/network_operation.h"
#include "pages/page_dnd.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>

namespace {

const char kDevice[] = "dev";
// Later than the probe and the pause before the log-in, so that the close
// arrives while the operation waits for the silent command's reply.
constexpr int kCloseAfterMs = 1500;
// Far below the reply deadline the operation would otherwise wait out.
constexpr double kGivesUpWithinSeconds = 5;

enum class CloseBy { CloseBox, AltX, FileExit };

// Fires once from inside the next socket wait that lets the window repaint.
class CloseLater : public wxTimer {
public:
    CloseLater(MyFrame* frame, CloseBy how) : frame_(frame), how_(how) {
        StartOnce(kCloseAfterMs);
    }
    bool Fired() const { return fired_; }
    void Notify() override {
        fired_ = true;
        if (!frame_) return;
        if (how_ == CloseBy::CloseBox) {
            // What the window manager's close button makes the library do.
            frame_->Close();
        } else {
            // Alt+X and File > Exit are the same menu command.
            wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
            exit.SetEventObject(frame_.get());
            frame_->ProcessWindowEvent(exit);
        }
    }

private:
    wxWeakRef<MyFrame> frame_;
    CloseBy how_;
    bool fired_ = false;
};

struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    CloseBy how;
    std::function<void(FTPTreeCtrl*)> operation;
};

class CloseDuringWorkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan"; }
};

}  // namespace

TEST_F(CloseDuringWorkTest, TheWindowClosesAfterTheStalledOperationGaveUp) {
    // The program's waits repaint through the running event loop, and the
    // close arrives through it: give the test one, as the program has.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const TemporaryFolder folder;
    const std::string local = folder.path() + "/mine.bin";
    WriteFile(local, "my own file");
    const Row rows[] = {
        {"stalled listing, close box", {{"ftp_silent", "[\"LIST\"]"}}, CloseBy::CloseBox,
         [](FTPTreeCtrl* tree) { tree->SetPath("/d:"); }},
        {"stalled delete, Alt+X", {{"ftp_silent", "[\"DELE\"]"}}, CloseBy::AltX,
         [](FTPTreeCtrl* tree) {
             wxTEST_DIALOG(ChooseMenu(tree, "OLD.TXT", FTPTreeCtrl::ID_DELETE_FILE),
                           ExpectMessage("Do you really want to delete file OLD.TXT?", wxID_YES));
         }},
        {"stalled Save as log-in, File > Exit", {{"ftp_silent", "[\"USER\"]"}}, CloseBy::FileExit,
         [&local](FTPTreeCtrl* tree) {
             tree->SaveRemoteFile("DATA.BIN", wxString::FromUTF8(local.c_str()));
         }},
    };
    bool first = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MyFrame* frame = OpenMainFrame();
        wxWeakRef<MyFrame> alive(frame);
        if (first) {
            // The first window runs the first refresh from its idle time.
            ASSERT_TRUE(WaitFor([] { return devices.Count() > 0 && NetworkOperation::Running() == 0; },
                                60000));
            first = false;
        }
        FTPTreeCtrl* tree = frame->GetDnDPage()->GetTree();
        tree->SetAddress(vmlan::DeviceIp(kDevice));
        ASSERT_TRUE(tree->SetPath("/d:"));
        ASSERT_TRUE(HasEntry(tree, "OLD.TXT"));

        vmlan::ScopedDeviceConfig stalled(kDevice, row.keys);
        ASSERT_TRUE(stalled.ok());
        {
            NoDialogExpected noErrorBox;  // a failure caused by the close is not news
            CloseLater close(frame, row.how);
            const auto start = std::chrono::steady_clock::now();
            row.operation(tree);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_TRUE(close.Fired());
            EXPECT_LT(seconds, kGivesUpWithinSeconds) << "the operation gave up when asked";
            EXPECT_TRUE(alive) << "the window went while its operation ran";
        }
        // Nothing of the window may be touched from here: it closes by itself.
        EXPECT_TRUE(WaitFor([&alive] { return !alive; }, 10000)) << "the window did not close";
        EXPECT_TRUE(wxTopLevelWindows.empty());
        EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/OLD.TXT")), "the device's own file\r\n");
        EXPECT_EQ(ReadFile(local), "my own file");
        if (alive) CloseMainFrame(alive.get());
        delete wxConfigBase::Set(nullptr);
    }
}
