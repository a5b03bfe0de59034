// FtpClient inside the running GUI main loop, where wxFTP 3.2.2 loses the
// server's active-mode connection when it comes before the 150 and hangs on
// listings: every data command in passive mode and in both active orders;
// and a connect to a device that went away, which the window closing ends.
#include "core/network_operation.h"
#include "ftp/ftp_client.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

const wxString kDevice = "198.18.0.10";
constexpr long kTestTimeoutSeconds = 10;

// Runs `body` from the main loop, as a page's handler would run.
void InMainLoop(const std::function<void()>& body) {
    wxGUIEventLoop loop;
    wxTheApp->CallAfter([&] {
        EXPECT_NE(wxEventLoopBase::GetActive(), nullptr);
        body();
        loop.Exit();
    });
    loop.Run();
}

void ListAndTransfer(bool passive) {
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ftp.SetTimeout(kTestTimeoutSeconds);
    ftp.SetPassive(passive);
    ASSERT_TRUE(ftp.Connect(kDevice));
    ASSERT_TRUE(ftp.ChDir("/d:"));
    wxArrayString lines;
    EXPECT_TRUE(ftp.GetList(lines, wxEmptyString, true));
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(ftp.FileExists("README.TXT"));
    std::string data;
    // Larger than the CHIP.INI cap the helper applies by default.
    EXPECT_TRUE(ftp.DownloadToString("BIG.BIN", data, 1024 * 1024));
    EXPECT_EQ(data.size(), 200000u);
    EXPECT_TRUE(ftp.UploadFromString("LOOP.BIN", data));
    EXPECT_TRUE(ftp.RmFile("LOOP.BIN"));
    EXPECT_TRUE(ftp.Close());
}

TEST(FtpClientInMainLoop, Passive) {
    InMainLoop([] { ListAndTransfer(true); });
}

TEST(FtpClientInMainLoop, ActiveServerConnectsBeforeIts150) {
    InMainLoop([] { ListAndTransfer(false); });
}

TEST(FtpClientInMainLoop, ActiveServerSends150First) {
    vmlan::ScopedDeviceConfig order("dev", {{"ftp_active_150_first", "true"}});
    ASSERT_TRUE(order.ok());
    InMainLoop([] { ListAndTransfer(false); });
}

// The window's thread connects to a device that went away (the CHIP.INI save
// logs in without a probe). Closing the window asks the operations to give
// up: the connect ends within a slice of its wait instead of the system's two
// minutes, and the FTP client says it was cancelled.
TEST(FtpClientInMainLoop, ConnectToAGoneDeviceEndsWhenTheWindowCloses) {
    vmlan::GoneHost gone("198.18.0.77");
    ASSERT_TRUE(gone.ok());
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> closed{false};
    Clock::time_point closedAt;
    std::thread closer([&] {
        if (!gone.WaitConnectUnderWay(21, 5)) return;
        closedAt = Clock::now();
        closed = true;
        NetworkOperation::RequestShutdown();
    });
    Clock::time_point ended;
    FtpFailure failure = FtpFailure::None;
    bool connected = true;
    InMainLoop([&] {
        FtpClient ftp;
        const FtpReplyResult result = ftp.Connect("198.18.0.77");
        ended = Clock::now();
        connected = result.ok;
        failure = result.failure;
    });
    closer.join();
    NetworkOperation::ClearShutdown();
    EXPECT_FALSE(connected);
    ASSERT_TRUE(closed.load()) << "no connect to the gone device seen under way";
    const double afterClose = std::chrono::duration<double>(ended - closedAt).count();
    std::printf("connect in the main loop ended %.3f s after the close request\n", afterClose);
    EXPECT_LT(afterClose, 0.5);
    EXPECT_EQ(failure, FtpFailure::Cancelled);
}

}  // namespace

