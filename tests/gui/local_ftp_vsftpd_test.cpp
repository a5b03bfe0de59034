// The Local FTP-server page against vsftpd, Debian's FTP server, run on the
// workstation as technicians run whatever server their laptop has. It offers
// no MLSD, and its LIST lines have numeric owners, both date forms ("Dec 13
// 12:36", "Jan 01  2020"), names with blanks and links with their targets:
// every entry must be listed by its whole name and type, and folders and
// links to folders must open with a CWD by that name.
//
// The server runs with this test's own configuration and root folder, in the
// workstation namespace of the virtual LAN only (the test binary runs there),
// listening on the workstation address; it dies with the test.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "ftp/ftp_client.h"
#include "pages/page_local_ftp.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/notebook.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

enum { kLocalFtpPage = 4 };
const char kVsftpd[] = "/usr/sbin/vsftpd";
// Older than half a year: ls writes the year instead of the time.
constexpr time_t kNewYear2020 = 1577836800;
constexpr int kStartMs = 10000;
constexpr int kStopMs = 5000;
constexpr int kLogMs = 5000;

// vsftpd with a root folder of our own: a folder with a blank in its name
// (holding a file and a folder), an old folder, a file, and links to a
// folder, to a file and to a folder deeper down.
class Vsftpd {
public:
    bool Start(std::string* why) {
        if (access(kVsftpd, X_OK) != 0) {
            *why = std::string(kVsftpd) + " missing: scripts/setup.sh installs vsftpd";
            return false;
        }
        char folder[] = "/tmp/varimesh-vsftpd-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            *why = "no temporary folder";
            return false;
        }
        folder_ = folder;
        namespace fs = std::filesystem;
        const fs::path root = folder_ + "/root";
        std::error_code error;
        fs::create_directories(root / "My Folder" / "Sub", error);
        fs::create_directories(root / "Old Folder", error);
        fs::create_directories(folder_ + "/empty", error);
        std::ofstream(root / "PLAIN.TXT") << "plain\r\n";
        std::ofstream(root / "My Folder" / "Inside.NC") << "G0 X0\r\n";
        std::ofstream(root / "My Folder" / "Sub" / "Deep.TXT") << "deep\r\n";
        fs::create_directory_symlink("My Folder", root / "Link to folder", error);
        fs::create_symlink("PLAIN.TXT", root / "Link to file", error);
        fs::create_directory_symlink("My Folder/Sub", root / "Deep link", error);
        const utimbuf old{kNewYear2020, kNewYear2020};
        utime((root / "Old Folder").c_str(), &old);
        // vsftpd serves anonymous users as the user "ftp": it must get in,
        // and may not write to the root it is locked in.
        chmod(folder_.c_str(), 0755);

        const std::string config = folder_ + "/vsftpd.conf";
        std::ofstream(config)
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=" << vmlan::WorkstationAddress()
            << "\nlisten_port=21\nbackground=NO\n"
            << "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
            << "ftp_username=ftp\nnopriv_user=ftp\nanon_root=" << root.string()
            << "\nsecure_chroot_dir=" << folder_ << "/empty\n"
            // The sandboxes need kernel features a CI container may lack.
            << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
            << "connect_from_port_20=NO\nsyslog_enable=NO\n"
            << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
            << "vsftpd_log_file=" << LogPath() << "\n";

        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            *why = "fork failed";
            return false;
        }
        if (pid_ == 0) {
            // Whatever ends the test, the server goes with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            execl(kVsftpd, "vsftpd", config.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        bool exited = false;
        const bool ready = WaitFor(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) exited = true;
                if (exited) return true;
                FtpClient probe;
                return probe.Connect(vmlan::WorkstationAddress()).ok;
            },
            kStartMs);
        if (exited) {
            pid_ = -1;
            *why = "vsftpd ended at once: " + ReadFile(LogPath());
            return false;
        }
        if (!ready) *why = "vsftpd did not answer on port 21";
        return ready;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            if (!WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, kStopMs)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
            pid_ = -1;
        }
        if (!folder_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(folder_, error);
            folder_.clear();
        }
    }

    std::string LogPath() const { return folder_ + "/vsftpd.log"; }
    std::string Log() const { return ReadFile(LogPath()); }

private:
    pid_t pid_ = -1;
    std::string folder_;
};

class LocalFtpVsftpdTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        server_ = new Vsftpd;
        std::string why;
        ASSERT_TRUE(server_->Start(&why)) << why;
        OpenAfterFirstRefresh(0);
    }

    static void TearDownTestSuite() {
        if (frame_ != nullptr) MainWindowTest::TearDownTestSuite();
        server_->Stop();
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(localFtpServerFound);
        ASSERT_EQ(frame_->GetNotebook()->GetPageCount(), 5u);
        ShowPage(0);
        ShowPage(kLocalFtpPage);  // lists the root
        ExpectPath("/");
    }

    static NBpageLocalFTP* Page() { return frame_->GetLocalFtpPage(); }
    static FTPTreeCtrl* Tree() { return Page()->GetTree(); }

    static void ExpectPath(const wxString& path) {
        EXPECT_EQ(Page()->GetPathDisplay()->GetValue(), path);
        EXPECT_EQ(Page()->GetPathDisplay()->GetForegroundColour(), *wxBLACK);
    }

    inline static Vsftpd* server_ = nullptr;
};

}  // namespace

TEST_F(LocalFtpVsftpdTest, RootShowsEveryEntryByItsWholeNameAndType) {
    EXPECT_EQ(Tree()->GetHost(), vmlan::WorkstationAddress());
    const struct {
        const char* name;
        bool isDirectory;
    } rows[] = {
        {"Deep link", true},  {"Link to file", false}, {"Link to folder", true},
        {"My Folder", true},  {"Old Folder", true},    {"PLAIN.TXT", false},
    };
    std::vector<wxString> names;
    for (const auto& row : rows) names.push_back(row.name);
    EXPECT_EQ(Labels(Tree()), names);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FTPTreeCtrl::IsDirectoryImage(EntryImage(Tree(), row.name)), row.isDirectory);
    }
    SaveScreenshotFor("local_ftp_page_vsftpd");
}

TEST_F(LocalFtpVsftpdTest, FoldersAndLinksToFoldersOpenByTheirNames) {
    const struct {
        const char* entry;
        const char* path;
        std::vector<wxString> labels;
    } rows[] = {
        {"My Folder", "/My Folder", {"..", "Inside.NC", "Sub"}},
        {"Link to folder", "/Link to folder", {"..", "Inside.NC", "Sub"}},
        {"Deep link", "/Deep link", {"..", "Deep.TXT"}},
        {"Old Folder", "/Old Folder", {".."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const std::size_t before = server_->Log().size();
        Activate(Tree(), row.entry);
        PumpEvents();
        ExpectPath(row.path);
        EXPECT_EQ(Labels(Tree()), row.labels);
        const std::string cwd = std::string("\"CWD ") + row.path + "\"";
        EXPECT_TRUE(WaitFor([&] { return server_->Log().find(cwd, before) != std::string::npos; },
                            kLogMs))
            << "no " << cwd << " in " << server_->Log().substr(before);
        Activate(Tree(), "..");
        PumpEvents();
        ExpectPath("/");
    }
}

TEST_F(LocalFtpVsftpdTest, ALinkToAFileIsAFileAndDoesNotOpen) {
    Activate(Tree(), "Link to file");
    PumpEvents();
    ExpectPath("/");
    EXPECT_TRUE(HasEntry(Tree(), "PLAIN.TXT"));
}
