// The long deadlines at their real values, each once: other tests shorten
// them through Deadlines() to keep the run short, so this one shows that the
// numbers the program uses are the ones that end the wait. The three run side
// by side (each against a device of its own) so the whole takes about a
// minute.
//   silent  never answers CWD                 -> reply deadline, 30 s
//   stall   a download stops after 100 bytes  -> no progress for 30 s
//   shell   one byte every 100 ms             -> session deadline, 60 s
#include "core/device_info.h"
#include "core/protocol.h"
#include "ftp/ftp_client.h"
#include "session/device_queries.h"
#include "tests/support/access.h"
#include "tests/support/lan.h"

#include <gtest/gtest.h>

#include <wx/arrstr.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

double SecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool FtpLogIn(FtpClient& ftp, const char* device) {
    ftp.SetUser(kFactoryFtpUser);
    ftp.SetPassword(kFactoryFtpPassword);
    return ftp.Connect(wxString(vmlan::DeviceIp(device))).ok;
}

struct Result {
    bool failed = false;
    FtpFailure why = FtpFailure::None;
    double seconds = 0;
};

}  // namespace

TEST(Deadlines, EachLongDeadlineEndsItsWaitAtItsRealValue) {
    ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
    ASSERT_EQ(Deadlines().ftpReplySeconds, kFtpReplySeconds);

    Result reply, stall;
    std::vector<std::thread> workers;
    workers.emplace_back([&reply] {
        reply.seconds = SecondsOf([&] {
            FtpClient ftp;
            if (!FtpLogIn(ftp, "silent")) return;
            const FtpReplyResult entered = ftp.ChDir("/d:");
            reply.failed = !entered;
            reply.why = entered.failure;
        });
    });
    workers.emplace_back([&stall] {
        FtpClient ftp;
        if (!FtpLogIn(ftp, "stall") || !ftp.ChDir("/d:")) return;
        stall.seconds = SecondsOf([&] {
            if (!ftp.BeginDownload("DATA.BIN")) return;
            char buffer[4096];
            FtpReadResult got;
            while ((got = ftp.Read(buffer, sizeof buffer)).bytes > 0) {
            }
            stall.failed = got.bytes < 0;
            stall.why = got.failure;
            ftp.AbortTransfer();
        });
    });
    // The shell session runs here, beside them.
    wxArrayString lines;
    FtpListingResult listing = FtpListingResult::Ok;
    const double session =
        SecondsOf([&] {
            listing = QueryFtpListing(lines, FactoryAccess(wxString(vmlan::DeviceIp("shell"))));
        });
    for (std::thread& worker : workers) worker.join();

    std::printf("reply %.1f s, stall %.1f s, shell session %.1f s\n", reply.seconds,
                stall.seconds, session);
    const struct {
        const char* name;
        const Result& result;
        int seconds;
    } rows[] = {
        {"reply deadline", reply, kFtpReplySeconds},
        {"transfer without progress", stall, kTransferStallSeconds},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.result.failed);
        EXPECT_EQ(static_cast<int>(row.result.why), static_cast<int>(FtpFailure::TimedOut));
        EXPECT_GT(row.result.seconds, row.seconds - 1);
        EXPECT_LT(row.result.seconds, row.seconds + 5);
    }
    // The log-in and the listing together ran into the session's deadline
    // (the probe and the pause before the log-in are not part of it).
    EXPECT_EQ(listing, FtpListingResult::TimedOut);
    EXPECT_GT(session, kSessionDeadlineSeconds - 1);
    EXPECT_LT(session, kSessionDeadlineSeconds + 5);
}
