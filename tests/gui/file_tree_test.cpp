// The device file tree on its own, against a simulated device and the
// workstation's FTP server: listings and their icons, the walk through
// directories, the context menu and its operations, downloads, and drops.
//
// One tree on a plain frame for all tests (no main window, no search): each
// test points it where it needs it. Every test starts from the scenario's
// files on the device, an empty local folder and a tree with neither host
// nor path, so the tests run alone and in any order.
#include "core/device_info.h"
#include "core/protocol.h"
#include "files/dnd_file.h"
#include "ftp/kept_files.h"
#include "tests/gui/file_exchange_support.h"
#include "tests/support/stopwatch.h"

#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>

namespace {

const char kDevice[] = "dev";
constexpr std::int32_t kSerial = 0x30;

class FileTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        frame_ = new TreeFrame("file tree", true);
        deviceTree_ = frame_->DeviceTree();
        localTree_ = frame_->LocalServerTree();
        drives_ = new DeviceDrives(kDevice);
    }

    static void TearDownTestSuite() {
        delete frame_;
        frame_ = nullptr;
        delete drives_;
        drives_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(drives_, nullptr);
        deviceTree_->SetAddress(wxEmptyString);
        deviceTree_->SetPath(wxEmptyString);
        drives_->Restore();
        folder_ = LocalFolder();
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override { RemoveFolder(folder_); }

    // Points the device tree at a directory of the device and lists it.
    static bool ShowDevice(const wxString& path) {
        deviceTree_->SetAddress(vmlan::DeviceIp(kDevice));
        return deviceTree_->SetPath(path);
    }

    static std::string Local(const std::string& name) { return folder_ + "/" + name; }
    static wxString LocalPath(const std::string& name) {
        return wxString::FromUTF8(Local(name).c_str());
    }

    static bool Drop(const std::vector<std::string>& names) {
        wxArrayString paths;
        for (const std::string& name : names) paths.Add(LocalPath(name));
        auto* target = dynamic_cast<DnDFile*>(deviceTree_->GetDropTarget());
        EXPECT_NE(target, nullptr);
        return target != nullptr && target->OnDropFiles(10, 10, paths);
    }

    // Whether the tree connected to the device after log record `mark`.
    static bool Connected(std::size_t mark) {
        return !vmlan::LogEvents(kDevice, "tcp_accept", mark).empty();
    }

    static bool Sent(const std::vector<std::string>& commands, const std::string& prefix) {
        for (const std::string& command : commands) {
            if (command.compare(0, prefix.size(), prefix) == 0) return true;
        }
        return false;
    }

    static TreeFrame* frame_;
    static FTPTreeCtrl* deviceTree_;
    static FTPTreeCtrl* localTree_;
    static DeviceDrives* drives_;
    static std::string folder_;
};

TreeFrame* FileTreeTest::frame_ = nullptr;
FTPTreeCtrl* FileTreeTest::deviceTree_ = nullptr;
FTPTreeCtrl* FileTreeTest::localTree_ = nullptr;
DeviceDrives* FileTreeTest::drives_ = nullptr;
std::string FileTreeTest::folder_;

}  // namespace

TEST_F(FileTreeTest, EmptyHostOrPathEmptiesTheTreeAndSendsNothing) {
    const std::size_t before = vmlan::LogSize(kDevice);
    EXPECT_FALSE(deviceTree_->SetPath("/d:")) << "no host yet";
    EXPECT_FALSE(deviceTree_->SetPath(wxEmptyString));
    EXPECT_FALSE(deviceTree_->SetAddress(vmlan::DeviceIp(kDevice))) << "no path";
    EXPECT_FALSE(deviceTree_->GetRootItem().IsOk());
    EXPECT_FALSE(Connected(before));

    ASSERT_TRUE(deviceTree_->SetPath("/d:"));
    EXPECT_FALSE(Labels(deviceTree_).empty());
    const std::size_t listed = vmlan::LogSize(kDevice);
    EXPECT_FALSE(deviceTree_->SetPath(wxEmptyString));
    EXPECT_TRUE(Labels(deviceTree_).empty());
    EXPECT_FALSE(deviceTree_->SetAddress(wxEmptyString));
    EXPECT_FALSE(deviceTree_->SetPath("/d:"));
    EXPECT_TRUE(Labels(deviceTree_).empty());
    EXPECT_FALSE(Connected(listed));
}

TEST_F(FileTreeTest, DeviceListingIsSortedAndMarksNamesThatAreNotShort) {
    const std::size_t before = vmlan::LogSize(kDevice);
    ASSERT_TRUE(ShowDevice("/d:"));
    EXPECT_EQ(Labels(deviceTree_),
              (std::vector<wxString>{"A.B.C", "BIG.BIN", "DATA", "DROP", "EMPTY.TXT", "FILE.HTML",
                                     "LOGS", "LONGNAME1.TXT", "SLOW", "readme.txt"}));
    const struct {
        const char* name;
        int image;
    } rows[] = {
        {"DATA", FTPTreeCtrl::ICON_FOLDER},
        {"EMPTY.TXT", FTPTreeCtrl::ICON_FILE},
        {"readme.txt", FTPTreeCtrl::ICON_FILE_MARKED},
        {"LONGNAME1.TXT", FTPTreeCtrl::ICON_FILE_MARKED},
        {"A.B.C", FTPTreeCtrl::ICON_FILE_MARKED},
        {"FILE.HTML", FTPTreeCtrl::ICON_FILE_MARKED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EntryImage(deviceTree_, row.name), row.image);
    }
    // The default credentials, passive mode (no firewall rule needed), and
    // QUIT at the end.
    const std::vector<std::string> sent = vmlan::FtpCommands(kDevice, before);
    EXPECT_TRUE(Sent(sent, "USER ftp"));
    EXPECT_TRUE(Sent(sent, "PASS qvk"));
    EXPECT_TRUE(Sent(sent, "CWD /d:"));
    EXPECT_TRUE(Sent(sent, "PASV"));
    EXPECT_FALSE(Sent(sent, "PORT "));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "QUIT");

    // Active mode where the site's setting asks for it: the same listing, the
    // device connecting back.
    const ScopedFtpMode active(FtpTransferMode::kActive);
    const std::size_t again = vmlan::LogSize(kDevice);
    ASSERT_TRUE(ShowDevice("/d:"));
    EXPECT_TRUE(HasEntry(deviceTree_, "LONGNAME1.TXT"));
    const std::vector<std::string> activeSent = vmlan::FtpCommands(kDevice, again);
    EXPECT_TRUE(Sent(activeSent, "PORT "));
    EXPECT_FALSE(Sent(activeSent, "PASV"));
    ASSERT_FALSE(activeSent.empty());
    EXPECT_EQ(activeSent.back(), "QUIT");
}

TEST_F(FileTreeTest, DotIsNeverShownAndDotDotWalksUp) {
    vmlan::ScopedDeviceConfig dots(kDevice, {{"ftp_list_dots", "true"}});
    ASSERT_TRUE(dots.ok());
    ASSERT_TRUE(ShowDevice("/b:/DATA"));
    EXPECT_EQ(Labels(deviceTree_), (std::vector<wxString>{"..", "X.TXT"}));
    EXPECT_EQ(EntryImage(deviceTree_, ".."), FTPTreeCtrl::ICON_FOLDER);

    // A file is not a directory: nothing happens.
    const std::size_t before = vmlan::LogSize(kDevice);
    Activate(deviceTree_, "X.TXT");
    PumpEvents();
    EXPECT_EQ(deviceTree_->GetPath(), "/b:/DATA");
    EXPECT_FALSE(Connected(before));

    const struct {
        const char* entry;
        const char* path;
        const char* shows;
    } walk[] = {
        {"..", "/b:", "DATA"},
        {"..", "/", "d:"},
        {"d:", "/d:", "LOGS"},
        {"LOGS", "/d:/LOGS", ".."},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(step.path);
        const std::vector<wxString> shown = Labels(deviceTree_);
        Activate(deviceTree_, step.entry);
        // The new path is taken at once; the listing follows from the event loop.
        EXPECT_EQ(deviceTree_->GetPath(), step.path);
        EXPECT_EQ(Labels(deviceTree_), shown);
        PumpEvents();
        EXPECT_TRUE(HasEntry(deviceTree_, step.shows));
        EXPECT_FALSE(HasEntry(deviceTree_, "."));
    }
}

TEST_F(FileTreeTest, WorkstationListingAddsDotDotBelowTheRootOnly) {
    localTree_->SetAddress(vmlan::WorkstationAddress());
    ASSERT_TRUE(localTree_->SetPath("/"));
    EXPECT_EQ(Labels(localTree_), (std::vector<wxString>{"LOGS", "PROGS", "README.TXT"}));
    Activate(localTree_, "LOGS");
    EXPECT_EQ(localTree_->GetPath(), "/LOGS");
    PumpEvents();
    EXPECT_EQ(Labels(localTree_), (std::vector<wxString>{"..", "L1.TXT"}));
    Activate(localTree_, "..");
    EXPECT_EQ(localTree_->GetPath(), "/");
    PumpEvents();
    EXPECT_FALSE(HasEntry(localTree_, ".."));
    EXPECT_TRUE(HasEntry(localTree_, "PROGS"));
}

TEST_F(FileTreeTest, SessionListingIsReadOnly) {
    ASSERT_TRUE(ShowDevice("/d:"));
    deviceTree_->ListViaSession();
    EXPECT_TRUE(deviceTree_->IsReadOnly());
    // "." is dropped; ".." comes first after a name starting with "-".
    EXPECT_EQ(Labels(deviceTree_),
              (std::vector<wxString>{"", "-dash.nc", "..", "PROG1.NC", "Sub Dir"}));
    EXPECT_EQ(EntryImage(deviceTree_, "Sub Dir"), FTPTreeCtrl::ICON_FOLDER_MARKED);
    EXPECT_EQ(EntryImage(deviceTree_, ""), FTPTreeCtrl::ICON_FILE);
    EXPECT_EQ(EntryImage(deviceTree_, ".."), FTPTreeCtrl::ICON_FOLDER);

    EXPECT_EQ(MenuIds(deviceTree_->CreateItemMenu(FindEntry(deviceTree_, "PROG1.NC")).get()),
              (std::vector<int>{FTPTreeCtrl::ID_NO_ACTION}));
    EXPECT_EQ(deviceTree_->CreateItemMenu(FindEntry(deviceTree_, "..")), nullptr);

    const std::size_t before = vmlan::LogSize(kDevice);
    WriteFile(Local("R.TXT"), "r");
    EXPECT_FALSE(Drop({"R.TXT"})) << "drops on a read-only tree are refused";
    Activate(deviceTree_, "Sub Dir");
    PumpEvents();
    EXPECT_EQ(deviceTree_->GetPath(), "/d:");
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty());

    ASSERT_TRUE(deviceTree_->SetPath("/d:"));
    EXPECT_FALSE(deviceTree_->IsReadOnly());
}

TEST_F(FileTreeTest, MenuEntriesFollowTheKindOfEntry) {
    vmlan::ScopedDeviceConfig dots(kDevice, {{"ftp_list_dots", "true"}});
    ASSERT_TRUE(ShowDevice("/d:/DATA"));
    EXPECT_EQ(MenuIds(deviceTree_->CreateItemMenu(FindEntry(deviceTree_, "KEEP.TXT")).get()),
              (std::vector<int>{FTPTreeCtrl::ID_SAVE_AS, FTPTreeCtrl::ID_CREATE_DIRECTORY,
                                FTPTreeCtrl::ID_UPLOAD_FILES, wxID_SEPARATOR,
                                FTPTreeCtrl::ID_DELETE_FILE}));
    EXPECT_EQ(deviceTree_->CreateItemMenu(FindEntry(deviceTree_, "..")), nullptr);
    ASSERT_TRUE(deviceTree_->SetPath("/d:"));
    EXPECT_EQ(MenuIds(deviceTree_->CreateItemMenu(FindEntry(deviceTree_, "DATA")).get()),
              (std::vector<int>{FTPTreeCtrl::ID_SAVE_AS, FTPTreeCtrl::ID_CREATE_DIRECTORY,
                                FTPTreeCtrl::ID_UPLOAD_FILES, wxID_SEPARATOR,
                                FTPTreeCtrl::ID_DELETE_DIRECTORY}));
    // An empty directory has no entry to open the menu on: the directory's own.
    EXPECT_EQ(MenuIds(deviceTree_->CreateItemMenu(wxTreeItemId()).get()),
              (std::vector<int>{FTPTreeCtrl::ID_CREATE_DIRECTORY, FTPTreeCtrl::ID_UPLOAD_FILES}));
    deviceTree_->SetPath(wxEmptyString);
    EXPECT_EQ(deviceTree_->CreateItemMenu(wxTreeItemId()), nullptr) << "nothing shown";
}

TEST_F(FileTreeTest, DeleteAsksFirstAndRelistsWhateverTheDeviceSays) {
    ASSERT_TRUE(ShowDevice("/d:"));
    std::size_t before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "readme.txt", FTPTreeCtrl::ID_DELETE_FILE),
                  ExpectMessage("Do you really want to delete file readme.txt?", wxID_NO));
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty()) << "No sends nothing";
    EXPECT_TRUE(FileThere(DeviceFile(kDevice, "d:/readme.txt")));

    before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "DATA", FTPTreeCtrl::ID_DELETE_DIRECTORY),
                  ExpectMessage("Do you really want to delete directory DATA?", wxID_YES),
                  ExpectMessage("Error deleting directory DATA."));
    const std::vector<std::string> sent = vmlan::FtpCommands(kDevice, before);
    EXPECT_TRUE(Sent(sent, "RMD DATA"));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "LIST"), 1) << "relisted after the refusal";
    EXPECT_TRUE(HasEntry(deviceTree_, "DATA"));

    wxTEST_DIALOG(ChooseMenu(deviceTree_, "LONGNAME1.TXT", FTPTreeCtrl::ID_DELETE_FILE),
                  ExpectMessage("Do you really want to delete file LONGNAME1.TXT?", wxID_YES));
    EXPECT_FALSE(HasEntry(deviceTree_, "LONGNAME1.TXT"));
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/LONGNAME1.TXT")));
}

// The Del key: the same question and the same delete as the menu's Delete.
TEST_F(FileTreeTest, DelKeyAsksAndDeletesTheSelectedEntry) {
    ASSERT_TRUE(ShowDevice("/d:"));
    const wxTreeItemId item = FindEntry(deviceTree_, "LONGNAME1.TXT");
    ASSERT_TRUE(item.IsOk());
    deviceTree_->SelectItem(item);
    std::size_t before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(PressKey(deviceTree_, WXK_DELETE),
                  ExpectMessage("Do you really want to delete file LONGNAME1.TXT?", wxID_NO));
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty()) << "No sends nothing";
    EXPECT_TRUE(FileThere(DeviceFile(kDevice, "d:/LONGNAME1.TXT")));

    deviceTree_->SelectItem(FindEntry(deviceTree_, "LONGNAME1.TXT"));
    wxTEST_DIALOG(PressKey(deviceTree_, WXK_DELETE),
                  ExpectMessage("Do you really want to delete file LONGNAME1.TXT?", wxID_YES));
    EXPECT_FALSE(HasEntry(deviceTree_, "LONGNAME1.TXT"));
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/LONGNAME1.TXT")));

    // A directory gets the directory's question.
    deviceTree_->SelectItem(FindEntry(deviceTree_, "DATA"));
    wxTEST_DIALOG(PressKey(deviceTree_, WXK_DELETE),
                  ExpectMessage("Do you really want to delete directory DATA?", wxID_NO));

    // A read-only listing offers nothing to delete: no question.
    deviceTree_->ListViaSession();
    const wxTreeItemId shown = deviceTree_->GetFirstVisibleItem();
    if (shown.IsOk()) deviceTree_->SelectItem(shown);
    before = vmlan::LogSize(kDevice);
    {
        NoDialogExpected none;
        PressKey(deviceTree_, WXK_DELETE);
    }
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty());
}

// "Upload files ...": the file dialog's choice goes the way of a drop, with
// its replace question and its safe replacement.
TEST_F(FileTreeTest, UploadFilesSendsTheChosenFileAsADropDoes) {
    WriteFile(Local("B.TXT"), "new B");
    WriteFile(DeviceFile(kDevice, "d:/DROP/B.TXT"), "old B");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "B.TXT", FTPTreeCtrl::ID_UPLOAD_FILES),
                  ExpectUpload("Upload files to /d:/DROP", LocalPath("B.TXT")),
                  ExpectYesAll("Do you really want to replace file B.TXT?", wxYES));
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/B.TXT")), "new B");

    // Cancelling the dialog sends nothing.
    const std::size_t before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "B.TXT", FTPTreeCtrl::ID_UPLOAD_FILES),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty());

    // Into an empty directory, from the directory's own menu.
    WriteFile(Local("NEW.TXT"), "new file");
    std::filesystem::create_directories(DeviceFile(kDevice, "d:/UPLOAD"));
    ASSERT_TRUE(ShowDevice("/d:/UPLOAD"));
    ASSERT_TRUE(Labels(deviceTree_).empty());
    wxTEST_DIALOG(ChooseMenu(deviceTree_, wxEmptyString, FTPTreeCtrl::ID_UPLOAD_FILES),
                  ExpectUpload("Upload files to /d:/UPLOAD", LocalPath("NEW.TXT")));
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/UPLOAD/NEW.TXT")), "new file");
    EXPECT_EQ(Labels(deviceTree_), (std::vector<wxString>{"NEW.TXT"}));
}

TEST_F(FileTreeTest, CreateDirectoryTrimsTheNameAndRefusesLineBreaks) {
    ASSERT_TRUE(ShowDevice("/d:"));
    std::size_t before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "DATA", FTPTreeCtrl::ID_CREATE_DIRECTORY),
                  ExpectTextEntry("  NEW  "));
    EXPECT_TRUE(Sent(vmlan::FtpCommands(kDevice, before), "MKD NEW"));
    EXPECT_EQ(EntryImage(deviceTree_, "NEW"), FTPTreeCtrl::ICON_FOLDER);

    // A line break would let the rest of the name run as a command of its own.
    before = vmlan::LogSize(kDevice);
    const wxString injected = "X\r\nDELE EMPTY.TXT";
    wxTEST_DIALOG(deviceTree_->CreateRemoteDirectory(injected),
                  ExpectMessage("Error creating directory " + injected + "."));
    EXPECT_TRUE(vmlan::FtpCommands(kDevice, before).empty());
    EXPECT_TRUE(FileThere(DeviceFile(kDevice, "d:/EMPTY.TXT")));
}

TEST_F(FileTreeTest, SaveAsDownloadsWholeFilesAndNeverSpoilsTheOneThere) {
    ASSERT_TRUE(ShowDevice("/d:"));
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "EMPTY.TXT", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectSaveAs("Save File EMPTY.TXT", LocalPath("empty.txt")));
    EXPECT_TRUE(FileThere(Local("empty.txt")));
    EXPECT_EQ(ReadFile(Local("empty.txt")), "");

    wxTEST_DIALOG(ChooseMenu(deviceTree_, "BIG.BIN", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectSaveAs("Save File BIG.BIN", LocalPath("big.bin")));
    EXPECT_TRUE(ReadFile(Local("big.bin")) == Pattern(1048577)) << "1 MiB + 1 B, byte for byte";

    // A transfer the device breaks off leaves the user's own file as it was.
    WriteFile(Local("mine.bin"), "my own file");
    {
        vmlan::ScopedDeviceConfig broken(kDevice, {{"ftp_break_retr_after", "100000"}});
        ASSERT_TRUE(broken.ok());
        wxTEST_DIALOG(ChooseMenu(deviceTree_, "BIG.BIN", FTPTreeCtrl::ID_SAVE_AS),
                      ExpectSaveAs("Save File BIG.BIN", LocalPath("mine.bin")),
                      ExpectMessage("Error saving file BIG.BIN."));
    }
    EXPECT_EQ(ReadFile(Local("mine.bin")), "my own file");
    wxArrayString left;
    wxDir::GetAllFiles(wxString::FromUTF8(folder_.c_str()), &left, "*.part", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty()) << "no partial file left behind";
}

// The dialog shows only for a transfer that takes more than a moment: the
// link is slowed down so this one does.
TEST_F(FileTreeTest, AbortingADownloadKeepsTheUsersFileWithoutAMessage) {
    vmlan::ScopedDeviceConfig slow(kDevice, {{"ftp_data_rate", "1048576"}});
    ASSERT_TRUE(slow.ok());
    ASSERT_TRUE(ShowDevice("/d:"));
    WriteFile(Local("kept.bin"), "kept as it was");
    AbortNextProgress abort;
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "BIG.BIN", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectSaveAs("Save File BIG.BIN", LocalPath("kept.bin")));
    EXPECT_TRUE(abort.Pressed());
    EXPECT_EQ(ReadFile(Local("kept.bin")), "kept as it was");
    wxArrayString left;
    wxDir::GetAllFiles(wxString::FromUTF8(folder_.c_str()), &left, "*.part", wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty());
}

TEST_F(FileTreeTest, SilentFtpPortShowsTheConnectionErrorThenTheOperations) {
    ASSERT_TRUE(ShowDevice("/d:"));
    {
        vmlan::ScopedDeviceConfig silent(kDevice, {{"ftp", "\"silent\""}});
        ASSERT_TRUE(silent.ok());
        wxTEST_DIALOG(ChooseMenu(deviceTree_, "A.B.C", FTPTreeCtrl::ID_DELETE_FILE),
                      ExpectMessage("Do you really want to delete file A.B.C?", wxID_YES),
                      ExpectMessage("Error building FTP-connection to the device!"),
                      ExpectMessage("Error deleting file A.B.C."),
                      // The relisting afterwards meets the same silence.
                      ExpectMessage("Error building FTP-connection to the device!"));
        EXPECT_TRUE(Labels(deviceTree_).empty());
    }
    EXPECT_TRUE(FileThere(DeviceFile(kDevice, "d:/A.B.C")));
}

TEST_F(FileTreeTest, ReplaceQuestionHasFiveAnswersAndShowsBothVersions) {
    YesAllDialog dialog(nullptr, "Do you really want to replace file X.NC?", "Varimesh",
                        "Now: X.NC, 10 B\nNew: /tmp/X.NC, 12 B");
    EXPECT_EQ(dialog.GetTitle(), "Varimesh");
    const struct {
        wxButton* button;
        const char* label;
        int result;
    } rows[] = {
        {dialog.GetYesButton(), "&Yes", wxYES},
        {dialog.GetReplaceAllButton(), "Yes to &all", YesAllDialog::REPLACE_ALL},
        {dialog.GetNoButton(), "&No", wxNO},
        {dialog.GetSkipAllButton(), "No to a&ll", YesAllDialog::SKIP_ALL},
        {dialog.GetCancelButton(), "&Cancel", wxCANCEL},
    };
    int left = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_NE(row.button, nullptr);
        EXPECT_EQ(row.button->GetLabel(), row.label);
        EXPECT_EQ(dialog.ResultFor(row.button), row.result);
        EXPECT_GT(row.button->GetPosition().x, left) << "buttons in a row, in this order";
        left = row.button->GetPosition().x;
    }
    EXPECT_EQ(dialog.ResultFor(&dialog), wxID_NONE);
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.GetNoButton()) << "Enter must not replace";
    EXPECT_EQ(YesAllDialog::Describe("X.NC", 1536, "Dec 13 12:36"),
              "X.NC, 1.5 KiB (1536 B), Dec 13 12:36");
    EXPECT_EQ(YesAllDialog::Describe("X.NC", -1, ""), "X.NC");
}

TEST_F(FileTreeTest, DropAsksOnceForAnExistingFileAndNoSkipsIt) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) WriteFile(Local(name), std::string("new ") + name);
    WriteFile(DeviceFile(kDevice, "d:/DROP/B.TXT"), "old B");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"A.TXT", "B.TXT", "C.TXT"})),
                  ExpectYesAll("Do you really want to replace file B.TXT?", wxNO));
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/A.TXT")), "new A.TXT");
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/B.TXT")), "old B");
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/C.TXT")), "new C.TXT");
    EXPECT_EQ(Labels(deviceTree_), (std::vector<wxString>{"A.TXT", "B.TXT", "C.TXT"}));
}

TEST_F(FileTreeTest, ReplaceAllReplacesTheRestWithoutAsking) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) WriteFile(Local(name), std::string("all ") + name);
    WriteFile(DeviceFile(kDevice, "d:/DROP/B.TXT"), "old B");
    WriteFile(DeviceFile(kDevice, "d:/DROP/C.TXT"), "old C");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"A.TXT", "B.TXT", "C.TXT"})),
                  ExpectYesAll("Do you really want to replace file B.TXT?",
                               YesAllDialog::REPLACE_ALL,
                               {"Now: B.TXT, 5 B (5 B), ", "New: " + LocalPath("B.TXT") + ", 9 B (9 B), "}));
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(DeviceFile(kDevice, std::string("d:/DROP/") + name)),
                  std::string("all ") + name);
    }
}

TEST_F(FileTreeTest, CancelStopsTheDropAfterTheFilesBefore) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) WriteFile(Local(name), std::string("cancel ") + name);
    WriteFile(DeviceFile(kDevice, "d:/DROP/B.TXT"), "old B");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"A.TXT", "B.TXT", "C.TXT"})),
                  ExpectYesAll("Do you really want to replace file B.TXT?", wxCANCEL),
                  ExpectMessage("Aborted."));
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/A.TXT")), "cancel A.TXT");
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/B.TXT")), "old B");
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/DROP/C.TXT")));
}

TEST_F(FileTreeTest, AbortingADropStopsItWithAborted) {
    // Larger than what the sockets on the way hold, so the upload is still
    // going when the dialog appears.
    vmlan::ScopedDeviceConfig slow(kDevice, {{"ftp_data_rate", "4194304"}});
    ASSERT_TRUE(slow.ok());
    WriteFile(Local("ABORT.TXT"), Pattern(16u << 20));
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    AbortNextProgress abort;
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"ABORT.TXT"})), ExpectMessage("Aborted."));
    EXPECT_TRUE(abort.Pressed());
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/DROP/ABORT.TXT")));
}

// A folder dropped goes up with everything in it (MKD for each directory),
// and saved back from the device as a folder it is the same byte for byte.
// Dropped again, the folder is found and each file asked about: "No to all"
// keeps every one of them.
TEST_F(FileTreeTest, AFolderGoesUpWholeAndComesBackByteForByte) {
    const struct {
        const char* path;
        std::size_t size;
    } files[] = {{"JOB/EMPTY.NC", 0},
                 {"JOB/P1.NC", 1000},
                 {"JOB/SUB/BIG.BIN", 1048577},
                 {"JOB/SUB/T.TXT", 3}};
    ASSERT_TRUE(wxFileName::Mkdir(LocalPath("JOB/SUB"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const auto& file : files) WriteFile(Local(file.path), Pattern(file.size));
    WriteFile(Local("LOOSE.TXT"), "loose");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    const std::size_t before = vmlan::LogSize(kDevice);
    EXPECT_TRUE(Drop({"JOB", "LOOSE.TXT"}));
    const std::vector<std::string> sent = vmlan::FtpCommands(kDevice, before);
    EXPECT_TRUE(Sent(sent, "MKD JOB"));
    EXPECT_TRUE(Sent(sent, "MKD SUB"));
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadFile(DeviceFile(kDevice, std::string("d:/DROP/") + file.path)) ==
                    Pattern(file.size));
    }
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/LOOSE.TXT")), "loose");
    EXPECT_EQ(Labels(deviceTree_), (std::vector<wxString>{"JOB", "LOOSE.TXT"}));

    // Both chosen, saved into a folder.
    ASSERT_TRUE(wxFileName::Mkdir(LocalPath("back"), wxS_DIR_DEFAULT));
    deviceTree_->UnselectAll();
    deviceTree_->SelectItem(FindEntry(deviceTree_, "JOB"));
    deviceTree_->SelectItem(FindEntry(deviceTree_, "LOOSE.TXT"));
    ASSERT_EQ(deviceTree_->SelectedEntries().size(), 2u);
    wxCommandEvent saveAs(wxEVT_MENU, FTPTreeCtrl::ID_SAVE_AS);
    saveAs.SetEventObject(deviceTree_);
    wxTEST_DIALOG(deviceTree_->GetEventHandler()->ProcessEvent(saveAs),
                  ExpectFolder(LocalPath("back")));
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        EXPECT_TRUE(ReadFile(Local(std::string("back/") + file.path)) == Pattern(file.size));
    }
    EXPECT_EQ(ReadFile(Local("back/LOOSE.TXT")), "loose");

    const std::size_t again = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"JOB"})),
                  ExpectYesAll("Do you really want to replace file EMPTY.NC?",
                               YesAllDialog::SKIP_ALL, {"Now: EMPTY.NC, 0 B", "New: "}));
    EXPECT_FALSE(Sent(vmlan::FtpCommands(kDevice, again), "STOR"));
    EXPECT_FALSE(Sent(vmlan::FtpCommands(kDevice, again), "MKD"));
}

// Over a slow link the dialog tells bytes done of the total, the speed and
// the time left, for a download and for an upload; Cancel in the middle
// leaves the user's file and the device's old one as they were.
TEST_F(FileTreeTest, SlowTransfersShowBytesSpeedAndTimeLeftAndCancelKeepsTheOldFiles) {
    constexpr std::size_t kEight = 8u << 20;
    vmlan::ScopedDeviceConfig slow(kDevice, {{"ftp_data_rate", "2097152"}});
    ASSERT_TRUE(slow.ok());
    ASSERT_TRUE(ShowDevice("/d:/SLOW"));
    WriteFile(Local("mine.bin"), "my own file");
    {
        WatchProgress watch(
            [](const wxString& message) { return ShowsBytesAndSpeed(message, "8.0 MiB", 1); });
        wxTEST_DIALOG(ChooseMenu(deviceTree_, "BIG8.BIN", FTPTreeCtrl::ID_SAVE_AS),
                      ExpectSaveAs("Save File BIG8.BIN", LocalPath("mine.bin")));
        EXPECT_TRUE(watch.Pressed()) << "no message with bytes and speed: "
                                     << (watch.Messages().empty() ? wxString("none")
                                                                  : watch.Messages().back());
    }
    EXPECT_EQ(ReadFile(Local("mine.bin")), "my own file");

    const std::string old = Pattern(50000) + "M30\r\n";
    WriteFile(DeviceFile(kDevice, "d:/SLOW/OLD.BIN"), old);
    WriteFile(Local("OLD.BIN"), Pattern(kEight));
    ASSERT_TRUE(ShowDevice("/d:/SLOW"));
    {
        // Slower for the upload: the two systems' socket buffers take
        // megabytes at once, and the Cancel must come while bytes are left.
        vmlan::ScopedDeviceConfig slower(kDevice, {{"ftp_data_rate", "262144"}});
        ASSERT_TRUE(slower.ok());
        WatchProgress watch(
            [](const wxString& message) { return ShowsBytesAndSpeed(message, "8.0 MiB", 1); });
        wxTEST_DIALOG(EXPECT_TRUE(Drop({"OLD.BIN"})),
                      ExpectYesAll("Do you really want to replace file OLD.BIN?", wxYES,
                                   {"Now: OLD.BIN, 48.8 KiB (50005 B)", "8.0 MiB (8388608 B)"}),
                      ExpectMessage("Copying OLD.BIN was aborted; the previous version was put "
                                    "back."),
                      ExpectMessage("Aborted."));
        EXPECT_TRUE(watch.Pressed());
    }
    EXPECT_TRUE(ReadFile(DeviceFile(kDevice, "d:/SLOW/OLD.BIN")) == old)
        << "the device's old file is not back whole";
}

TEST_F(FileTreeTest, DroppedFilesArriveByteForByte) {
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {{"ZERO.BIN", 0}, {"KIB.BIN", 1024}, {"MIB.BIN", 1048577}};
    std::vector<std::string> names;
    for (const auto& file : files) {
        WriteFile(Local(file.name), Pattern(file.size));
        names.push_back(file.name);
    }
    // An 8-bit name goes out as its ISO-8859-1 bytes.
    const std::string umlaut = "Pr\xc3\xbc" "fung.nc";
    WriteFile(Local(umlaut), "G0 X0\r\nM30\r\n");
    names.push_back(umlaut);
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    EXPECT_TRUE(Drop(names));
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string stored = DeviceFile(kDevice, std::string("d:/DROP/") + file.name);
        EXPECT_TRUE(FileThere(stored));
        EXPECT_TRUE(ReadFile(stored) == Pattern(file.size));
    }
    EXPECT_EQ(ReadFile(DeviceFile(kDevice, "d:/DROP/" + umlaut)), "G0 X0\r\nM30\r\n");
    EXPECT_TRUE(HasEntry(deviceTree_, wxString::FromUTF8(umlaut.c_str())));
}

TEST_F(FileTreeTest, UnconfirmedUploadAndLineBreakNamesAreErrors) {
    WriteFile(Local("BROKEN.BIN"), Pattern(200000));
    WriteFile(DeviceFile(kDevice, "d:/DROP/A.TXT"), "A");
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    {
        vmlan::ScopedDeviceConfig broken(kDevice, {{"ftp_break_stor_after", "1000"}});
        ASSERT_TRUE(broken.ok());
        wxTEST_DIALOG(EXPECT_TRUE(Drop({"BROKEN.BIN"})),
                      ExpectMessage("Error transfering file BROKEN.BIN."),
                      ExpectMessage("Aborted."));
    }
    EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/DROP/BROKEN.BIN")))
        << "a new file that did not arrive whole is removed";

    const std::string injected = "EVIL\r\nDELE A.TXT";
    WriteFile(Local(injected), "evil");
    const std::size_t before = vmlan::LogSize(kDevice);
    wxTEST_DIALOG(EXPECT_TRUE(Drop({injected})),
                  ExpectMessage("Error transfering file " + wxString(injected) + "."),
                  ExpectMessage("Aborted."));
    EXPECT_FALSE(Sent(vmlan::FtpCommands(kDevice, before), "DELE"));
    EXPECT_TRUE(FileThere(DeviceFile(kDevice, "d:/DROP/A.TXT")));
}

// The server has no rename, so the old file is deleted before the new one is
// stored; when the new one breaks off, the old one goes back byte for byte.
TEST_F(FileTreeTest, AReplaceThatBreaksOffPutsThePreviousVersionBack) {
    const std::string old = Pattern(70000) + "M30\r\n";
    WriteFile(DeviceFile(kDevice, "d:/DROP/KEEP.NC"), old);
    WriteFile(Local("KEEP.NC"), Pattern(300000));
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    {
        vmlan::ScopedDeviceConfig broken(kDevice, {{"ftp_break_stor_after", "100000"},
                                                   {"ftp_break_times", "1"}});
        ASSERT_TRUE(broken.ok());
        wxTEST_DIALOG(EXPECT_TRUE(Drop({"KEEP.NC"})),
                      ExpectYesAll("Do you really want to replace file KEEP.NC?", wxYES),
                      ExpectMessage("Error transfering file KEEP.NC; the previous version was "
                                    "put back."),
                      ExpectMessage("Aborted."));
        EXPECT_TRUE(ReadFile(DeviceFile(kDevice, "d:/DROP/KEEP.NC")) == old);
    }
    {
        // Nothing gets through, the old file neither: the user is told, and
        // where the previous version is kept.
        vmlan::ScopedDeviceConfig broken(kDevice, {{"ftp_break_stor_after", "1000"}});
        ASSERT_TRUE(broken.ok());
        wxString told;
        wxTEST_DIALOG(EXPECT_TRUE(Drop({"KEEP.NC"})),
                      ExpectYesAll("Do you really want to replace file KEEP.NC?", wxYES),
                      CaptureMessage(&told), ExpectMessage("Aborted."));
        const wxString damaged = "Error transfering file KEEP.NC and the previous version could "
                                 "not be put back: the device's copy of KEEP.NC may be damaged.";
        const wxString keptAs = "\n\nThe previous version is kept on this computer as ";
        EXPECT_TRUE(told.StartsWith(damaged + keptAs)) << told;
        const wxString rest = told.Mid(damaged.length() + keptAs.length());
        const wxString path = rest.Left(rest.Find(". Copy it to the device again"));
        EXPECT_TRUE(path.EndsWith("_KEEP.NC")) << told;
        EXPECT_TRUE(ReadFile(path.ToStdString()) == old) << "no whole copy at " << path;
        wxRemoveFile(path);
    }
    // A replace that goes through leaves the new file.
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"KEEP.NC"})),
                  ExpectYesAll("Do you really want to replace file KEEP.NC?", wxYES));
    EXPECT_TRUE(ReadFile(DeviceFile(kDevice, "d:/DROP/KEEP.NC")) == Pattern(300000));
}

// The device's drives are FAT: boot.bin dropped where BOOT.BIN is asks about
// BOOT.BIN and replaces that very file, and a replace that breaks off puts it
// back under its own name. When the device is gone before the old file is
// back, its copy stays in the data folder and the message names it.
TEST_F(FileTreeTest, OnAFatDriveADropReplacesTheFileOfAnyCaseAndNeverLosesIt) {
    vmlan::ScopedDeviceConfig fat(kDevice, {{"ftp_fat", "true"}});
    ASSERT_TRUE(fat.ok());
    deviceTree_->SetDeviceSerial(kSerial);
    const std::string old = Pattern(70000) + "M30\r\n";
    const std::string fresh = Pattern(300000);
    const std::string stored = DeviceFile(kDevice, "d:/DROP/BOOT.BIN");
    WriteFile(Local("boot.bin"), fresh);
    const wxString question = "Do you really want to replace file BOOT.BIN?";
    // The names of that file on the device's disk, whatever their case.
    const auto onDisk = [] {
        std::vector<wxString> names;
        wxDir dir(wxString::FromUTF8(DeviceFile(kDevice, "d:/DROP").c_str()));
        wxString name;
        for (bool more = dir.GetFirst(&name, "*", wxDIR_FILES); more; more = dir.GetNext(&name)) {
            if (name.Upper() == "BOOT.BIN") names.push_back(name);
        }
        return names;
    };
    const std::vector<wxString> theOldName{"BOOT.BIN"};
    ASSERT_TRUE(ShowDevice("/d:/DROP"));

    WriteFile(stored, old);
    {
        vmlan::ScopedDeviceConfig broken(kDevice, {{"ftp_break_stor_after", "100000"},
                                                   {"ftp_break_times", "1"}});
        ASSERT_TRUE(broken.ok());
        wxTEST_DIALOG(EXPECT_TRUE(Drop({"boot.bin"})), ExpectYesAll(question, wxYES),
                      ExpectMessage("Error transfering file BOOT.BIN; the previous version was "
                                    "put back."),
                      ExpectMessage("Aborted."));
    }
    EXPECT_EQ(onDisk(), theOldName);
    EXPECT_TRUE(ReadFile(stored) == old) << "the old BOOT.BIN is not back whole";

    const wxString folder = DeviceKeptFilesFolder(kSerial);
    ASSERT_FALSE(folder.empty()) << "no data folder";
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> faults;
        wxString told;  // before the sentence on the kept copy
        bool cutLeft;   // a cut BOOT.BIN is on the disk (else none)
    } gone[] = {
        {"device gone when the upload broke",
         {{"ftp_break_stor_after", "100000"}, {"ftp_gone_after", "\"break\""}},
         "Error transfering file BOOT.BIN and the previous version could not be put back: the "
         "device's copy of BOOT.BIN may be damaged.",
         true},
        {"delete's answer lost, device gone",
         {{"ftp_lose_reply", "[\"DELE\"]"}, {"ftp_gone_after", "\"DELE\""}},
         "The device did not answer the deletion of BOOT.BIN and could not be reached again: it "
         "may no longer hold BOOT.BIN.",
         false},
    };
    for (const auto& row : gone) {
        SCOPED_TRACE(row.label);
        WriteFile(stored, old);
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
        wxString told;
        {
            vmlan::ScopedDeviceConfig faults(kDevice, row.faults);
            ASSERT_TRUE(faults.ok());
            wxTEST_DIALOG(EXPECT_TRUE(Drop({"boot.bin"})), ExpectYesAll(question, wxYES),
                          CaptureMessage(&told), ExpectMessage("Aborted."));
        }
        wxArrayString kept;
        wxDir::GetAllFiles(folder, &kept);
        ASSERT_EQ(kept.size(), 1u) << "one copy in " << folder;
        EXPECT_TRUE(wxFileName(kept[0]).GetFullName().EndsWith("_BOOT.BIN")) << kept[0];
        EXPECT_TRUE(ReadFile(kept[0].ToStdString()) == old) << "the kept copy is not the old file";
        EXPECT_EQ(told, row.told + "\n\nThe previous version is kept on this computer as " +
                            kept[0] + ". Copy it to the device again once the device can be "
                            "reached.");
        EXPECT_EQ(onDisk(), row.cutLeft ? theOldName : std::vector<wxString>());
    }
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);

    // A replace that goes through writes into BOOT.BIN.
    WriteFile(stored, old);
    ASSERT_TRUE(ShowDevice("/d:/DROP"));
    wxTEST_DIALOG(EXPECT_TRUE(Drop({"boot.bin"})), ExpectYesAll(question, wxYES));
    EXPECT_EQ(onDisk(), theOldName);
    EXPECT_TRUE(ReadFile(stored) == fresh);
    EXPECT_TRUE(HasEntry(deviceTree_, "BOOT.BIN"));
    EXPECT_FALSE(HasEntry(deviceTree_, "boot.bin"));
}

// The workstation's own server keeps case: readme.txt is another file than
// README.TXT, stored beside it without a question.
TEST_F(FileTreeTest, OnTheWorkstationServerNamesKeepTheirCase) {
    WriteFile(Local("readme.txt"), "lower case");
    localTree_->SetAddress(vmlan::WorkstationAddress());
    ASSERT_TRUE(localTree_->SetPath("/"));
    wxArrayString paths;
    paths.Add(LocalPath("readme.txt"));
    EXPECT_TRUE(localTree_->DropFiles(paths));
    EXPECT_EQ(ReadFile(WorkstationServerFile("readme.txt")), "lower case");
    EXPECT_EQ(ReadFile(WorkstationServerFile("README.TXT")), "workstation file\r\n");
    std::remove(WorkstationServerFile("readme.txt").c_str());
}

// A drop over a file that is there, into a folder whose listing fails: the
// data connection refused (PORT answered 425, a PASV port that refuses) or
// the LIST itself refused. Nothing tells whether the file is there, so
// nothing is sent: the device's file stays byte for byte, no DELE and no
// STOR go out, and the message says the device was not changed.
TEST_F(FileTreeTest, ADropIntoAFolderThatCannotBeListedChangesNothing) {
    const std::string old = Pattern(70000) + "M30\r\n";
    const std::string k425 = "\"425 Can't open data connection.\"";
    const std::string k550 = "\"550 Permission denied.\"";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> faults;
    } rows[] = {
        {"data connection refused",
         {{"ftp_replies", "{\"PORT\": " + k425 + "}"}, {"ftp_pasv_refused", "true"}}},
        {"LIST refused",
         {{"ftp_replies", "{\"LIST\": " + k550 + ", \"NLST\": " + k550 + ", \"MLSD\": " + k550 +
                              "}"}}},
    };
    const wxString unread = "The folder /d:/DROP could not be read, so it is not known which "
                            "files in it would be replaced. Nothing was changed on the device.";
    WriteFile(Local("KEEP.NC"), Pattern(300000));
    WriteFile(Local("NEW.NC"), "new");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(DeviceFile(kDevice, "d:/DROP/KEEP.NC"), old);
        ASSERT_TRUE(ShowDevice("/d:/DROP"));
        const std::size_t before = vmlan::LogSize(kDevice);
        wxString told;
        {
            vmlan::ScopedDeviceConfig faults(kDevice, row.faults);
            ASSERT_TRUE(faults.ok());
            wxTEST_DIALOG(EXPECT_TRUE(Drop({"KEEP.NC", "NEW.NC"})), CaptureMessage(&told),
                          ExpectMessage("Aborted."));
        }
        // The advice on the data connection may follow.
        EXPECT_TRUE(told.StartsWith(unread)) << told;
        EXPECT_TRUE(ReadFile(DeviceFile(kDevice, "d:/DROP/KEEP.NC")) == old)
            << "the device's file is not what it was";
        EXPECT_FALSE(FileThere(DeviceFile(kDevice, "d:/DROP/NEW.NC")));
        ASSERT_TRUE(vmlan::WaitConnectionsClosed(kDevice, before));
        const std::vector<std::string> sent = vmlan::FtpCommands(kDevice, before);
        EXPECT_FALSE(Sent(sent, "DELE")) << "a DELE went out";
        EXPECT_FALSE(Sent(sent, "STOR")) << "a STOR went out";
    }
}

// The workstation's server on Windows (SYST "Windows_NT"), and one that
// ignores case without saying so (as FileZilla Server): readme.txt dropped
// where README.TXT is would overwrite it, so the question comes, naming the
// file as the server lists it. A server that keeps case was covered above.
TEST_F(FileTreeTest, OnAWorkstationServerThatIgnoresCaseADropAsksAboutTheListedName) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        int answer;
        const char* expected;  // README.TXT afterwards
        bool probed;           // the server was asked about readme.txt
    } rows[] = {
        {"SYST names Windows", {{"ftp_windows", "true"}}, wxYES, "lower case", false},
        {"finds names whatever their case", {{"ftp_fat", "true"}}, wxNO, "workstation file\r\n",
         true},
    };
    WriteFile(Local("readme.txt"), "lower case");
    localTree_->SetAddress(vmlan::WorkstationAddress());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(WorkstationServerFile("README.TXT"), "workstation file\r\n");
        ASSERT_TRUE(localTree_->SetPath("/"));
        vmlan::ScopedDeviceConfig windows("ws-ftp", row.keys);
        ASSERT_TRUE(windows.ok());
        const std::size_t before = vmlan::LogSize("ws-ftp");
        wxArrayString paths;
        paths.Add(LocalPath("readme.txt"));
        wxTEST_DIALOG(EXPECT_TRUE(localTree_->DropFiles(paths)),
                      ExpectYesAll("Do you really want to replace file README.TXT?", row.answer));
        EXPECT_EQ(ReadFile(WorkstationServerFile("README.TXT")), row.expected);
        EXPECT_FALSE(FileThere(WorkstationServerFile("readme.txt")));
        EXPECT_EQ(Sent(vmlan::FtpCommands("ws-ftp", before), "SIZE readme.txt"), row.probed);
    }
    WriteFile(WorkstationServerFile("README.TXT"), "workstation file\r\n");
}

// ".NAME.part" in the target folder may be the user's own: a download takes
// a fresh name beside it and leaves it as it was, with "Save as" and with a
// save into a folder; the file of the name itself is replaced only after
// the question.
TEST_F(FileTreeTest, ADownloadNeverTakesAPartialFileThatIsThere) {
    ASSERT_TRUE(ShowDevice("/d:"));
    WriteFile(Local(".big.bin.part"), "the user's own part file");
    WriteFile(Local("big.bin"), "older download");
    wxTEST_DIALOG(ChooseMenu(deviceTree_, "BIG.BIN", FTPTreeCtrl::ID_SAVE_AS),
                  ExpectSaveAs("Save File BIG.BIN", LocalPath("big.bin")));
    EXPECT_TRUE(ReadFile(Local("big.bin")) == Pattern(1048577));
    EXPECT_EQ(ReadFile(Local(".big.bin.part")), "the user's own part file");

    ASSERT_TRUE(wxFileName::Mkdir(LocalPath("back/DATA"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    WriteFile(Local("back/DATA/.KEEP.TXT.part"), "mine too");
    WriteFile(Local("back/DATA/KEEP.TXT"), "older");
    wxTEST_DIALOG(EXPECT_TRUE(deviceTree_->SaveEntriesInto({"DATA"}, LocalPath("back"))),
                  ExpectYesAll("Do you really want to replace file KEEP.TXT?", wxYES));
    EXPECT_EQ(ReadFile(Local("back/DATA/KEEP.TXT")), "keep");
    EXPECT_EQ(ReadFile(Local("back/DATA/.KEEP.TXT.part")), "mine too");
    wxArrayString parts;
    wxDir::GetAllFiles(wxString::FromUTF8(folder_.c_str()), &parts, "*.part",
                       wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    EXPECT_EQ(parts.size(), 2u) << "only the user's own part files stay";
}

// Names Windows keeps for its devices, or that end in a dot or blank, are
// not written, on any system: the files go on to Windows computers.
TEST_F(FileTreeTest, NamesWindowsRefusesAreNotSaved) {
    std::filesystem::create_directories(DeviceFile(kDevice, "d:/WIN"));
    WriteFile(DeviceFile(kDevice, "d:/WIN/NUL.TXT"), "nul");
    ASSERT_TRUE(ShowDevice("/d:"));
    ASSERT_TRUE(wxFileName::Mkdir(LocalPath("back"), wxS_DIR_DEFAULT));
    const wxString why = " was not saved: Windows keeps this name for a device (CON, PRN, AUX, "
                         "NUL, COM1 to COM9, LPT1 to LPT9), or it ends in a dot or blank, and "
                         "such a file cannot be opened or deleted there. Save it under another "
                         "name.";
    wxTEST_DIALOG(EXPECT_FALSE(deviceTree_->SaveEntriesInto({"WIN"}, LocalPath("back"))),
                  ExpectMessage("NUL.TXT" + why));
    EXPECT_FALSE(FileThere(Local("back/WIN/NUL.TXT")));
    wxTEST_DIALOG(EXPECT_FALSE(deviceTree_->SaveRemoteFile("EMPTY.TXT", LocalPath("aux.txt"))),
                  ExpectMessage("aux.txt" + why));
    EXPECT_FALSE(FileThere(Local("aux.txt")));
}

// A folder with links back to itself and to its parent (a server that shows
// links as folders): the save ends at once with the files it has and names
// the folders it left out, instead of going round without end.
TEST_F(FileTreeTest, SavingAFolderThatLoopsEndsWithAMessage) {
    std::filesystem::create_directories(DeviceFile(kDevice, "d:/LOOP"));
    WriteFile(DeviceFile(kDevice, "d:/LOOP/F.TXT"), "f");
    std::filesystem::create_directory_symlink(".", DeviceFile(kDevice, "d:/LOOP/SELF"));
    std::filesystem::create_directory_symlink("..", DeviceFile(kDevice, "d:/LOOP/UP"));
    ASSERT_TRUE(ShowDevice("/d:"));
    ASSERT_EQ(EntryImage(deviceTree_, "LOOP"), FTPTreeCtrl::ICON_FOLDER);
    wxString told;
    const Stopwatch watch;
    const wxString into = wxString::FromUTF8(folder_.c_str());
    wxTEST_DIALOG(EXPECT_TRUE(deviceTree_->SaveEntriesInto({"LOOP"}, into)),
                  CaptureMessage(&told));
    EXPECT_LT(watch.Seconds(), 20);
    EXPECT_TRUE(told.StartsWith("These folders were not saved: each leads back to a folder that "
                                "is saved already (a link to it), and following it would never "
                                "end.\n"))
        << told;
    EXPECT_TRUE(told.Contains("\n/d:/LOOP/SELF")) << told;
    EXPECT_TRUE(told.Contains("\n/d:/LOOP/UP")) << told;
    EXPECT_EQ(ReadFile(Local("LOOP/F.TXT")), "f");
    EXPECT_FALSE(wxDirExists(LocalPath("LOOP/SELF")));
    EXPECT_FALSE(wxDirExists(LocalPath("LOOP/UP")));
}

// Folders in folders and no file yet: the progress dialog is there all the
// same, and its Cancel ends the save.
TEST_F(FileTreeTest, SavingAFolderOffersCancelBeforeAnyFileIsFound) {
    std::string deep = "d:/DEEP";
    for (int level = 1; level <= 8; ++level) deep += "/L" + std::to_string(level);
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(DeviceFile(kDevice, deep).c_str()),
                                  wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(ShowDevice("/d:"));
    // Each listing takes a moment over this link.
    vmlan::ScopedDeviceConfig slow(kDevice, {{"ftp_data_rate", "200"}});
    ASSERT_TRUE(slow.ok());
    AbortNextProgress abort;
    EXPECT_TRUE(deviceTree_->SaveEntriesInto({"DEEP"}, wxString::FromUTF8(folder_.c_str())));
    EXPECT_TRUE(abort.Pressed()) << "no progress dialog while folders were read";
    EXPECT_FALSE(wxDirExists(LocalPath("DEEP/L1/L2/L3/L4/L5/L6/L7/L8")));
}

// A save larger than its budget stops with a message and keeps what it has.
TEST_F(FileTreeTest, ASaveOverItsBudgetStopsAndSaysSo) {
    std::filesystem::create_directories(DeviceFile(kDevice, "d:/MANY"));
    for (int i = 1; i <= 5; ++i)
        WriteFile(DeviceFile(kDevice, "d:/MANY/F" + std::to_string(i) + ".TXT"), "12345");
    ASSERT_TRUE(ShowDevice("/d:"));
    const FolderSaveBudget kept = FolderSaveLimits();
    FolderSaveLimits().entries = 3;
    wxString told;
    const wxString into = wxString::FromUTF8(folder_.c_str());
    wxTEST_DIALOG(EXPECT_FALSE(deviceTree_->SaveEntriesInto({"MANY"}, into)),
                  CaptureMessage(&told));
    FolderSaveLimits() = kept;
    EXPECT_TRUE(told.StartsWith("The download stopped after 3 entries (10 B): there is more than "
                                "one download saves at once, or links lead round in a circle. "
                                "What was saved so far stays in " +
                                into + "."))
        << told;
    wxArrayString saved;
    wxDir::GetAllFiles(LocalPath("MANY"), &saved, "*.TXT");
    EXPECT_EQ(saved.size(), 2u);
}
