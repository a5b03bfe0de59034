// What the devices speak and how long we wait for them: ports, datagram size,
// the pauses the devices need and the bounds on every wait. One place, so a
// port or a pause never differs between two pieces of code.
#pragma once

#include <cstddef>
#include <cstdint>

// Ports.
constexpr std::uint16_t kFtpPort = 21;
constexpr std::uint16_t kCommandShellPort = 23;
// The devices listen here for the search request and for command 5 ...
constexpr std::uint16_t kDeviceServicePort = 8001;
// ... and answer to this port of the workstation.
constexpr std::uint16_t kProgramPort = 8003;
// Largest datagram we read; a device's answer is far shorter.
constexpr std::size_t kDatagramCapacity = 1500;

// The devices' servers need a moment between the probe that found them and
// the real connection (FTP log-in or shell log-in): without it the first reply
// is sometimes lost.
constexpr unsigned kPauseBeforeLogInMs = 400;
// A TCP probe waits this long for a server's first bytes.
constexpr int kProbeSeconds = 2;
// Bound on every wait of a shell session: the connect, each token read and
// each line sent. Long enough for a device that needs several seconds before
// it starts a directory listing.
constexpr int kSessionTimeoutSeconds = 20;
// Devices a busy FTP server failed are asked "msg tstftp" again one at a time
// (FtpServerTurn). A device answers it within a second when its server
// answers; one that has not answered this long after its log-in (a silent
// shell, a server that does not answer it either) holds the others up no more.
constexpr unsigned kFtpServerTurnMs = 2000;

// --- What a peer may send ----------------------------------------------------
// Everything below comes from the other end of a socket: anything on the LAN
// can answer a search with its own address and then say whatever it likes.
// Reaching one of these limits fails the operation with its usual message.

// One FTP reply, all its lines together. Real servers send a few lines (a
// greeting banner, FEAT); an endless multi-line reply must not fill memory.
constexpr std::size_t kFtpReplyMaxBytes = 16 * 1024;
constexpr int kFtpReplyMaxLines = 100;
// Preliminary 1xx replies before the one that counts (120 before a greeting,
// 125/150 before a transfer). A server that sends nothing else is not one.
constexpr int kFtpMaxPreliminaryReplies = 3;
// CHIP.INI of a device is a few KiB; it is held and edited in memory.
constexpr std::size_t kChipIniMaxBytes = 64 * 1024;
// A directory listing: a FAT directory holds at most 65536 entries, and a LIST
// line of a device is under 100 bytes.
constexpr std::size_t kListingMaxEntries = 65536;
constexpr std::size_t kListingMaxBytes = 8 * 1024 * 1024;
// Folders inside folders that a transfer of a whole folder follows, either
// way: deeper than any drive's real layout, and an end to a folder that holds
// a link to itself or a server that lists a directory inside every directory.
constexpr int kFolderMaxDepth = 32;
// A folder saved to this computer with everything in it: a device's card
// holds a few thousand files, a workstation's program folder some tens of
// thousands. More entries than this, or more bytes than the largest card the
// devices take (FAT32, 32 GiB), is a loop the path and listing checks did
// not see (a server that follows links without showing them) or the wrong
// folder: the save stops there and says so.
struct FolderSaveBudget {
    std::size_t entries = 100000;
    std::uint64_t bytes = std::uint64_t(32) << 30;
};
// The budget in force. The program never changes it; tests make it small.
inline FolderSaveBudget& FolderSaveLimits() {
    static FolderSaveBudget budget;
    return budget;
}
// Links of a workstation server's listing whose target type is looked up with
// a CWD each; a folder full of links must not cost a command per entry. The
// rest are shown as folders, and opening one tries its CWD.
constexpr std::size_t kListingMaxLinkLookups = 32;
// One word or line read from the command shell; its longest real line is a
// listing entry of some 80 characters.
constexpr std::size_t kSessionTokenMaxBytes = 4 * 1024;
// The shell's listing of the FTP server behind the "FTP" button: at most 2000
// lines of well under 128 characters.
constexpr std::size_t kSessionListingMaxBytes = 256 * 1024;

// --- How long an operation may take ------------------------------------------
// Whole FTP reply to one command, from sending it to the reply's last line. A
// device deleting a big file answers within a few seconds.
constexpr int kFtpReplySeconds = 30;
// A transfer that moves less than kTransferProgressBytes within this time has
// stalled (a peer trickling a byte a minute never ends a transfer otherwise).
constexpr int kTransferStallSeconds = 30;
constexpr std::size_t kTransferProgressBytes = 512;
// Files read whole without a Cancel button (CHIP.INI during the connection
// test, a directory listing) must be complete within this time.
constexpr int kWholeTransferSeconds = 60;
// Active mode: the device connects back to us. Past this, a firewall on the
// workstation is the likely reason, and the user is told so.
constexpr int kConnectBackSeconds = 10;
// A whole shell session: probe, log-in, one command and the answer (a
// listing of up to 2000 lines included).
constexpr int kSessionDeadlineSeconds = 60;

// The long deadlines in force. The program never changes them; tests of the
// fault modes shorten them so that each case does not wait a minute.
struct OperationDeadlines {
    int ftpReplySeconds = kFtpReplySeconds;
    int transferStallSeconds = kTransferStallSeconds;
    int wholeTransferSeconds = kWholeTransferSeconds;
    int connectBackSeconds = kConnectBackSeconds;
    int sessionSeconds = kSessionDeadlineSeconds;
};
inline OperationDeadlines& Deadlines() {
    static OperationDeadlines deadlines;
    return deadlines;
}
