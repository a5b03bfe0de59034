// Command session transport against the simulated shell: probe, log-in codes,
// command echo, token reader, bounded waits and refused shell lines.
#include "core/protocol.h"
#include "core/tcp_probe.h"
#include "session/device_queries.h"
#include "session/reboot.h"
#include "session/session.h"
#include "tests/support/lan_checks.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>


#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

const auto* const kInLan = ::testing::AddGlobalTestEnvironment(new InVirtualLan);

const wxString kShell = "198.18.0.10";   // device "shell", changed per test
const wxString kSilent = "198.18.0.11";  // accepts on 23 and never says a word
const wxString kMute = "198.18.0.12";    // logs in, then goes silent
const wxString kBoot = "198.18.0.13";    // reboots in a second

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Keys = std::vector<std::pair<std::string, std::string>>;

// Any record of `event` from `mark` on whose fields hold the given texts
// (string fields decoded, other fields as their JSON literal).
bool HasRecord(const std::string& device, std::size_t mark, const std::string& event,
               const Keys& fields = {}) {
    for (const std::string& line : vmlan::LogEvents(device, event, mark)) {
        bool all = true;
        for (const auto& field : fields) {
            const std::string text = vmlan::JsonString(line, field.first);
            if (text != field.second && vmlan::JsonLiteral(line, field.first) != field.second)
                all = false;
        }
        if (all) return true;
    }
    return false;
}

// The simulator writes a connection's records as things happen; once it has
// closed every connection since `mark`, all of them are in the log.
void Settle(const char* device, std::size_t mark) {
    EXPECT_TRUE(vmlan::WaitConnectionsClosed(device, mark)) << device << " kept a connection open";
}

SessionResult ShellLogIn(const wxString& host) {
    ShellConnection shell;
    return SessionLogIn(shell, FactoryAccess(host));
}

}  // namespace

TEST(ProbeTcpPort, ServerThatGreetsAnswers) {
    EXPECT_EQ(ProbeTcpPort(kShell, 23, 2), ProbeResult::ServerAnswered);
    EXPECT_EQ(ProbeTcpPort(kShell, 21, 2), ProbeResult::ServerAnswered);
}

TEST(ProbeTcpPort, SilentServerIsNoAnswerAfterTheLimit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProbeTcpPort(kSilent, 23, 2), ProbeResult::NoAnswer);
    EXPECT_GE(SecondsSince(start), 1.9);
    EXPECT_LT(SecondsSince(start), 3.0);
}

TEST(ProbeTcpPort, RefusedConnectionGivesPendingError) {
    // Nothing listens on 21 of this device: Linux reports the refusal as a
    // readable socket with ECONNREFUSED pending. Windows Sockets puts a
    // refused connect into the exception set only, which the probe reports
    // as no answer, at once rather than after the limit. Wine, depending on
    // its version and the host's kernel, marks the socket readable as well.
    const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
    const ProbeResult refused = ProbeTcpPort(kSilent, 21, 2);
    EXPECT_TRUE(refused == ProbeResult::NoAnswer || refused == ProbeResult::ReadableAndExceptional)
        << refused;
#else
    EXPECT_EQ(ProbeTcpPort(kSilent, 21, 2), ProbeResult::PendingError);
#endif
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(ProbeTcpPort, UnreadableHostFailsAtOnce) {
    EXPECT_NE(ProbeTcpPort("not an address", 23, 2), ProbeResult::ServerAnswered);
}

TEST(SessionLogIn, PlainShellLogsInWithTheSessionCredentials) {
    const std::size_t mark = vmlan::LogSize("shell");
    EXPECT_EQ(ShellLogIn(kShell), SessionResult::Ok);
    Settle("shell", mark);
    EXPECT_TRUE(HasRecord("shell", mark, "shell_line", {{"phase", "user"}, {"line", "tel"}}));
    EXPECT_TRUE(HasRecord("shell", mark, "shell_line", {{"phase", "password"}, {"line", "wuz"}}));
    EXPECT_TRUE(HasRecord("shell", mark, "shell_login", {{"ok", "true"}}));
    EXPECT_TRUE(TestSessionLogIn(FactoryAccess(kShell)));
}

TEST(SessionLogIn, TableOfShellBehaviours) {
    struct Row {
        const char* label;
        Keys keys;
        SessionResult expected;
    };
    const Row rows[] = {
        {"telnet negotiation before Username:", {{"shell_telnet_negotiation", "true"}},
         SessionResult::Ok},
        // IAC DONT is FF FE: a reader with the default conversion would take it
        // for a UTF-16 byte order mark.
        {"IAC DONT first", {{"shell_greeting", R"("\u00ff\u00fe\u0001\r\nUsername:\r\n")"}},
         SessionResult::Ok},
        {"Username: without a line end", {{"shell_username_eol", "false"}}, SessionResult::Ok},
        {"Username: as the tenth word",
         {{"shell_greeting", R"("1 2 3 4 5 6 7 8 9 Username:\r\n")"}}, SessionResult::Ok},
        {"eleven words before Username:",
         {{"shell_greeting", R"("1 2 3 4 5 6 7 8 9 10 11 Username:\r\n")"}},
         SessionResult::NoUserPrompt},
        {"result line with a trailing blank", {{"shell_login_result", R"("User logged in ")"}},
         SessionResult::LogInRefused},
        {"result line in lower case", {{"shell_login_result", R"("user logged in")"}},
         SessionResult::LogInRefused},
        {"log-in refused", {{"shell_login", R"("refuse")"}}, SessionResult::LogInRefused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        vmlan::ScopedDeviceConfig config("shell", row.keys);
        ASSERT_TRUE(config.ok());
        EXPECT_EQ(ShellLogIn(kShell), row.expected);
        EXPECT_EQ(TestSessionLogIn(FactoryAccess(kShell)), row.expected == SessionResult::Ok);
    }
}

TEST(SessionLogIn, AnotherUserIsRefusedBeforeAnyUserNameIsSent) {
    vmlan::ScopedDeviceConfig config("shell", {{"shell_login", R"("another")"}});
    ASSERT_TRUE(config.ok());
    const std::size_t mark = vmlan::LogSize("shell");
    EXPECT_EQ(ShellLogIn(kShell), SessionResult::UserRefused);
    Settle("shell", mark);
    EXPECT_TRUE(HasRecord("shell", mark, "tcp_accept", {{"port", "23"}}));
    EXPECT_FALSE(HasRecord("shell", mark, "shell_line"));
}

TEST(SessionLogIn, SilentShellFailsTheProbe) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ShellLogIn(kSilent), SessionResult::ProbeFailed);
    EXPECT_LT(SecondsSince(start), 3.0);
}

TEST(SessionCommand, ExactEchoAndUpperCaseEcho) {
    {
        ShellConnection shell;
        ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
        EXPECT_EQ(SessionCommand(shell, "msg ver", wxEmptyString), SessionResult::Ok);
    }
    vmlan::ScopedDeviceConfig config("shell", {{"shell_echo", R"("upper")"}});
    ShellConnection shell;
    ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
    EXPECT_EQ(SessionCommand(shell, "msg ver", wxEmptyString), SessionResult::EchoDiffers);
    wxString version;
    EXPECT_EQ(QueryVersion(FactoryAccess(kShell), version), VersionResult::CommandFailed);
    EXPECT_TRUE(version.empty());
}

TEST(SessionCommand, AnswerInsteadOfTheEchoIsAnEchoThatDiffers) {
    vmlan::ScopedDeviceConfig config("shell", {{"shell_echo", R"("none")"}});
    ShellConnection shell;
    ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
    EXPECT_EQ(SessionCommand(shell, "msg ver", wxEmptyString), SessionResult::EchoDiffers);
}

// An echo that never comes because the shell drops the connection: "echo not
// read" at once. An echo that never comes from a shell that keeps the
// connection open ends at the session timeout as a time-out (SessionTimeout).
TEST(SessionCommand, CommandCutOffBeforeItsEchoIsEchoNotRead) {
    vmlan::ScopedDeviceConfig config("shell", {{"shell_reset_at", R"("command")"}});
    ASSERT_TRUE(config.ok());
    ShellConnection shell;
    ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SessionCommand(shell, "msg ver", wxEmptyString), SessionResult::EchoNotRead);
    EXPECT_LT(SecondsSince(start), 5.0);
}

TEST(SessionCommand, EightBitCommandTravelsAsLatin1) {
    const std::size_t mark = vmlan::LogSize("shell");
    {
        ShellConnection shell;
        ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
        const wxString command = wxString::FromUTF8("dir A:\\M\xc3\x9cLLER.TXT");
        EXPECT_EQ(SessionCommand(shell, command, wxEmptyString), SessionResult::Ok);
    }
    // One byte on the wire for the umlaut: 0xDC.
    Settle("shell", mark);
    EXPECT_TRUE(HasRecord("shell", mark, "shell_line",
                          {{"phase", "command"}, {"line", "dir A:\\M\xdcLLER.TXT"}}));
}

TEST(SessionCommand, LineBreaksInACommandAreRefused) {
    const std::size_t mark = vmlan::LogSize("shell");
    {
        ShellConnection shell;
        ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
        EXPECT_EQ(SessionCommand(shell, "msg ver\rreboot", wxEmptyString),
                  SessionResult::EchoDiffers);
    }
    {
        ShellConnection shell;
        ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kShell)), SessionResult::Ok);
        EXPECT_EQ(SessionCommand(shell, "msg ver", "ver\nreboot"), SessionResult::EchoDiffers);
    }
    const wxString nul("msg ver\0reboot", 14);
    EXPECT_FALSE(IsSafeSessionLine(nul));
    EXPECT_FALSE(IsSafeSessionLine(wxString::FromUTF8("\xe2\x82\xac")));  // beyond 8 bits
    EXPECT_TRUE(IsSafeSessionLine("dir A:\\AUTOEXEC.BAT"));
    Settle("shell", mark);
    EXPECT_FALSE(HasRecord("shell", mark, "shell_line", {{"phase", "command"}}));
    EXPECT_FALSE(HasRecord("shell", mark, "reboot_start"));
}

TEST(TokenReader, BlankLinesAreSkippedInBothModes) {
    vmlan::ScopedDeviceConfig config(
        "shell", {{"shell_answers",
                   R"({"msg ver": "\r\n\r\nKOVEN electronic GmbH\r\n\r\n\n\r\nVarimesh\r\n\r\nPC-Server\r\n\r\n2.5\r\n"})"}});
    wxString version;
    EXPECT_EQ(QueryVersion(FactoryAccess(kShell), version), VersionResult::Ok);
    EXPECT_EQ(version, "2.5");
}

TEST(TokenReader, TelnetBytesAndNulSeparateTokens) {
    // "KOVEN electronic GmbH" arrives with a NUL after it and a telnet IAC NOP
    // (FF F1) in front of the second word.
    vmlan::ScopedDeviceConfig config(
        "shell", {{"shell_answers",
                   R"({"msg ver": "KOVEN electronic GmbH\u0000\r\nVarimesh\u00ff\u00f1PC-Server 1.0\u0000\r\n"})"}});
    wxString version;
    EXPECT_EQ(QueryVersion(FactoryAccess(kShell), version), VersionResult::Ok);
    EXPECT_EQ(version, "1.0");
}

// The one wait of this binary on the session timeout: a shell that logs in and
// then swallows the command (no echo, no answer, connection open). Every
// query goes through this read of the echo, and says TimedOut as this does.
TEST(SessionTimeout, SilentShellEndsWithinTheBoundedTimeout) {
    ShellConnection shell;
    ASSERT_EQ(SessionLogIn(shell, FactoryAccess(kMute)), SessionResult::Ok);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SessionCommand(shell, "msg ver", wxEmptyString), SessionResult::TimedOut);
    const double seconds = SecondsSince(start);
    std::printf("silent shell: command ended after %.1f s\n", seconds);
    EXPECT_GE(seconds, kSessionTimeoutSeconds - 1);
    EXPECT_LT(seconds, kSessionTimeoutSeconds + 6);
}

TEST(RebootDevice, SendsRebootOnceAndReadsNothingMore) {
    const std::size_t mark = vmlan::LogSize("boot");
    EXPECT_EQ(RebootDevice(FactoryAccess(kBoot)), RebootResult::Accepted);
    EXPECT_FALSE(vmlan::WaitLog("boot", "reboot_start", "", mark).empty());
    EXPECT_EQ(vmlan::ShellLines("boot", mark), (std::vector<std::string>{"tel", "wuz", "reboot"}));
    ASSERT_TRUE(vmlan::WaitDeviceReady("boot"));
    EXPECT_FALSE(vmlan::WaitLog("boot", "reboot_done", "", mark).empty());
}

TEST(RebootDevice, LogInAndEchoFailures) {
    {
        vmlan::ScopedDeviceConfig config("boot", {{"shell_login", R"("another")"}});
        ASSERT_TRUE(config.ok());
        EXPECT_EQ(RebootDevice(FactoryAccess(kBoot)), RebootResult::LogInFailed);
    }
    {
        vmlan::ScopedDeviceConfig config("boot", {{"shell_echo", R"("upper")"}});
        ASSERT_TRUE(config.ok());
        // The device still restarts; the tool reports the odd echo all the same.
        EXPECT_EQ(RebootDevice(FactoryAccess(kBoot)), RebootResult::CommandFailed);
        ASSERT_TRUE(vmlan::WaitDeviceReady("boot"));
    }
    EXPECT_EQ(RebootDevice(FactoryAccess(kSilent)), RebootResult::LogInFailed);
}
