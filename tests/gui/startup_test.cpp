// Start-up as a user meets it: the language question on the first start, the
// stored choice on later starts, the title and the main window's menus and
// pages. Every start runs MyApp in a child process of its own, since an
// application object starts only once per process: a fork on Linux, and on
// Windows this test binary started again with --startup-child.
#include "app/language_dialog.h"
#include "app/my_app.h"
#include "app/my_frame.h"
#include "tests/support/files.h"
#include "tests/support/gui_support.h"

#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kNoQuestion = -2;

struct StartResult {
    bool started = false;
    std::string title;
    std::string fileMenu;
    std::string helpMenu;
    std::string firstPage;
    int pageCount = 0;
    // The main window's place and size once shown.
    wxRect rect;
};

void CloseBoxClosesAtOnce(MyFrame* frame);
void MenusAboutBoxAndExit(MyFrame* frame);
void LanguageListShowsEveryEntry(MyFrame* frame);
void MoveAndClose(MyFrame* frame);

// What a start does on the open main window, by name (a Windows child gets
// the name on its command line).
const std::map<std::string, void (*)(MyFrame*)> kExtras = {
    {"", nullptr},
    {"close-box", CloseBoxClosesAtOnce},
    {"menus", MenusAboutBoxAndExit},
    {"language-dialog", LanguageListShowsEveryEntry},
    {"move-and-close", MoveAndClose},
};

// Set by a test: the child starts the program from this folder.
const char kStartFolderVariable[] = "VARIMESH_TEST_START_FOLDER";

// Where MoveAndClose leaves the window.
const wxRect kMovedTo(60, 50, 720, 580);

// The child notes each step of its start here (Windows: a file beside the
// report), so that a start that does not end says where it stopped.
std::string stepsPath;

void Step(const char* what) {
    static const auto begin = std::chrono::steady_clock::now();
    if (stepsPath.empty()) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - begin)
                        .count();
    std::ofstream(stepsPath, std::ios::app) << ms << " ms: " << what << "\n";
}

void ReportAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion " << cond << " in " << func << ": " << msg;
}

// The child's side: starts the program, answers the language question
// (kNoQuestion: none may appear), runs the extra on the open main window and
// returns what it saw.
std::string RunProgram(int languageAnswer, const std::string& extra) {
    int argc = 1;
    char name[] = "varimesh";
    char* argv[] = {name, nullptr};
    // Nobody answers a box in the child: a library assertion or a dialog
    // that is not scripted below fails the start at once and names itself,
    // where it would otherwise wait for a click until the parent gives up.
    wxSetAssertHandler(ReportAssertion);
    wxApp::SetInstance(new MyApp);
    Step("library starting");
    if (!wxEntryStart(argc, argv)) {
        ADD_FAILURE() << "the library could not start (display refused?)";
        return std::string();
    }
    // The program takes its catalogues from beside itself; this binary lies
    // one folder below the build's, so it names that folder. A start from a
    // folder the test chose (one with a planted catalogue) names none.
    const char* startFolder = std::getenv(kStartFolderVariable);
    if (startFolder != nullptr && *startFolder != '\0') {
        EXPECT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(startFolder))) << startFolder;
    } else {
        wxFileName buildFolder(wxStandardPaths::Get().GetExecutablePath());
        buildFolder.RemoveLastDir();
        wxLocale::AddCatalogLookupPathPrefix(buildFolder.GetPath());
    }
    NoDialogExpected guard;
    bool ok = false;
    if (languageAnswer == kNoQuestion) {
        ok = wxTheApp->CallOnInit();
    } else {
        wxTEST_DIALOG(ok = wxTheApp->CallOnInit(), ExpectChoice(languageAnswer));
    }
    Step("OnInit returned");
    std::ostringstream out;
    auto* frame = dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow());
    if (ok && frame != nullptr) {
        PumpEvents();
        Step("events pumped");
        out << "started\n" << frame->GetTitle().utf8_str() << "\n"
            << frame->GetMenuBar()->GetMenuLabel(0).utf8_str() << "\n"
            // Help is the last menu.
            << frame->GetMenuBar()->GetMenuLabel(frame->GetMenuBar()->GetMenuCount() - 1).utf8_str()
            << "\n"
            << frame->GetNotebook()->GetPageText(0).utf8_str() << "\n"
            << frame->GetNotebook()->GetPageCount() << "\n";
        const wxRect rect = frame->GetRect();
        out << rect.x << " " << rect.y << " " << rect.width << " " << rect.height << "\n";
        const auto found = kExtras.find(extra);
        if (found == kExtras.end()) ADD_FAILURE() << "no start extra " << extra;
        else if (found->second) found->second(frame);
        Step("extra done");
    }
    return out.str();
}

StartResult ParseReport(const std::string& report) {
    StartResult result;
    std::istringstream in(report);
    std::string line;
    if (std::getline(in, line) && line == "started") {
        result.started = true;
        std::getline(in, result.title);
        std::getline(in, result.fileMenu);
        std::getline(in, result.helpMenu);
        std::getline(in, result.firstPage);
        in >> result.pageCount;
        in >> result.rect.x >> result.rect.y >> result.rect.width >> result.rect.height;
    }
    return result;
}

#ifdef _WIN32
// Settings live in %APPDATA%\Varimesh.ini; each Wine run has a prefix of its
// own, so "a fresh home" is that file removed. `home` is the folder.
std::string AppDataDir() {
    char path[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path) != S_OK) return "";
    return path;
}

std::string SettingsFile(const std::string& home) { return home + "\\Varimesh.ini"; }

// The settings file removed before and after the starts of one test.
class FreshHome {
public:
    FreshHome() : path_(AppDataDir()) { std::remove(SettingsFile(path_).c_str()); }
    ~FreshHome() { std::remove(SettingsFile(path_).c_str()); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    operator const std::string&() const { return path_; }

private:
    std::string path_;
};

std::string QuoteArgument(const std::string& text) { return "\"" + text + "\""; }

// Starts this binary again as the child; the child writes its report into a
// file. Waits at most two minutes for it.
StartResult StartProgram(const std::string& home, int languageAnswer,
                         const std::string& extra = "") {
    EXPECT_EQ(home, AppDataDir()) << "Windows keeps the settings in %APPDATA% only";
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    char tempDir[MAX_PATH] = {};
    char reportPath[MAX_PATH] = {};
    GetTempPathA(sizeof tempDir, tempDir);
    GetTempFileNameA(tempDir, "vms", 0, reportPath);
    const std::string steps = std::string(reportPath) + ".steps";
    std::string commandLine = QuoteArgument(self) + " --startup-child " +
                              std::to_string(languageAnswer) + " " + QuoteArgument(extra) + " " +
                              QuoteArgument(reportPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    StartResult result;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the child (" << GetLastError() << ")";
        return result;
    }
    DWORD status = 99;
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 98);
        WaitForSingleObject(process.hProcess, 10000);
        ADD_FAILURE() << "the program's start took more than two minutes; its steps:\n"
                      << ReadFile(steps);
    }
    std::remove(steps.c_str());
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0u) << "the program's start reported a failure (status " << status << ")";
    std::ifstream in(reportPath, std::ios::binary);
    std::stringstream report;
    report << in.rdbuf();
    in.close();
    std::remove(reportPath);
    return ParseReport(report.str());
}

// The child: argv = self --startup-child ANSWER EXTRA REPORTFILE.
int ChildMain(char** argv) {
    stepsPath = std::string(argv[4]) + ".steps";
    const std::string report = RunProgram(std::atoi(argv[2]), argv[3]);
    std::ofstream(argv[4], std::ios::binary) << report;
    Step("report written");
    std::fflush(nullptr);
    // Ends at once like the forked child: the open frame is the test's only
    // state and dies with the process.
    ExitProcess(::testing::Test::HasFailure() ? 1 : 0);
}
#else
// Starts the program in a child process with the given HOME. The child
// reports what it saw through a pipe.
StartResult StartProgram(const std::string& home, int languageAnswer,
                         const std::string& extra = "") {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        const std::string report = RunProgram(languageAnswer, extra);
        if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
        close(fds[1]);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    close(fds[1]);
    std::string report;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the program's start reported a failure (status " << status << ")";
    return ParseReport(report);
}

// A fresh HOME for the starts of one test, removed with its settings file
// when the test ends.
class FreshHome {
public:
    FreshHome() : path_(MakeTemporaryFolder("varimesh-home")) {
        EXPECT_FALSE(path_.empty()) << "no temporary folder";
    }
    ~FreshHome() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    operator const std::string&() const { return path_; }

private:
    std::string path_;
};

std::string SettingsFile(const std::string& home) { return home + "/.Varimesh"; }

#endif

void WriteLanguage(const std::string& home, const std::string& value) {
    std::ofstream(SettingsFile(home)) << "Language=" << value << "\n";
}

void CloseBoxClosesAtOnce(MyFrame* frame) {
    // The close box closes without asking.
    frame->Close(false);
    EXPECT_TRUE(wxPendingDelete.Member(frame));
}

// The language question as a user meets it: every entry visible at once.
void LanguageListShowsEveryEntry(MyFrame* frame) {
    LanguageDialog dialog(frame);
    dialog.Show();
    wxListBox* list = dialog.GetList();
    // Shown and laid out once its list has a size of its own.
    WaitFor([&] { return list->IsShownOnScreen() && list->GetCountPerPage() >= 3; }, 5000);
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetTopItem(), 0);
    EXPECT_GE(list->GetCountPerPage(), 3)
        << "an entry is cut off at " << dialog.GetSize().x << "x" << dialog.GetSize().y;
    // Grown where needed, never smaller than the dialog's own least size.
    EXPECT_GE(dialog.GetSize().x, 200);
    EXPECT_GE(dialog.GetSize().y, 150);
    // scripts/screenshots.sh asks for a picture of the question.
    const char* dir = std::getenv("VARIMESH_SCREENSHOT_DIR");
    if (dir != nullptr && *dir != '\0') {
        const wxString path = wxString(dir) + "/language_dialog.png";
        EXPECT_TRUE(SaveScreenshot(path)) << path;
        const wxRect r = dialog.GetScreenRect();
        wxExecute(wxString::Format("convert \"%s\" -crop %dx%d+%d+%d +repage \"%s\"", path,
                                   r.width, r.height, r.x, r.y, path),
                  wxEXEC_SYNC);
    }
    dialog.Hide();
}

// The user moves and resizes the window and closes it.
void MoveAndClose(MyFrame* frame) {
    frame->SetSize(kMovedTo);
    WaitFor([&] { return frame->GetRect() == kMovedTo; }, 5000);
    EXPECT_EQ(frame->GetRect(), kMovedTo);
    frame->Close(false);
}

void MenusAboutBoxAndExit(MyFrame* frame) {
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_EQ(bar->FindItem(wxID_EXIT)->GetItemLabel(), "E&xit\tAlt-X");
    EXPECT_EQ(bar->FindItem(wxID_ABOUT)->GetItemLabel(), "&About...\tF1");
    EXPECT_EQ(bar->FindItem(ID_CHANGE_LANGUAGE)->GetItemLabel(), "Change Language...");
    wxMenu* fileMenu = nullptr;
    const wxMenuItem* searchAddresses = bar->FindItem(ID_SEARCH_ADDRESSES, &fileMenu);
    ASSERT_NE(searchAddresses, nullptr);
    EXPECT_EQ(searchAddresses->GetItemLabel(), "&Search addresses ...");
    EXPECT_EQ(fileMenu, bar->GetMenu(0)) << "in the File menu";

    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    wxTEST_DIALOG(frame->ProcessWindowEvent(about),
                  ExpectMessage(
                      "KOVEN electronics Varimesh Version 1.06\n\n"
                      "Made by Koven electronic GmbH & Co KG for the service of CNC networks.\n\n"
                      "Built with wxWidgets. Thanks to everyone who tested it on the shop floor.",
                      wxID_OK, "About KOVEN electronics Varimesh"));

    // The fifth page comes and goes at the end, never twice.
    frame->HideLocalFtpPage();
    frame->HideLocalFtpPage();
    EXPECT_EQ(frame->GetNotebook()->GetPageCount(), 4u);
    frame->ShowLocalFtpPage();
    frame->ShowLocalFtpPage();
    ASSERT_EQ(frame->GetNotebook()->GetPageCount(), 5u);
    EXPECT_EQ(frame->GetNotebook()->GetPage(4), (wxWindow*)frame->GetLocalFtpPage());
    EXPECT_EQ(frame->GetNotebook()->GetPageText(4), "Local FTP-server");

    // Changing the language stores it at once and asks for a restart.
    wxCommandEvent change(wxEVT_MENU, ID_CHANGE_LANGUAGE);
    wxTEST_DIALOG(frame->ProcessWindowEvent(change), ExpectChoice(0),
                  ExpectMessage("You have to restart Varimesh to take effect of the "
                                "newly choosen language.",
                                wxID_OK, "Information"));
    EXPECT_EQ(frame->GetMenuBar()->GetMenuLabel(0), "&File");

    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(exit);
    EXPECT_TRUE(wxPendingDelete.Member(frame)) << "Alt+X must end the program at once";
}

}  // namespace

TEST(StartUp, FirstStartAsksForTheLanguageAndTheNextStartUsesIt) {
    const FreshHome home;
    const StartResult first = StartProgram(home, 1);  // "French"
    ASSERT_TRUE(first.started);
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=2"), std::string::npos);

#ifndef _WIN32
    // On Windows %APPDATA% is the user's own folder; there are no mode bits.
    struct stat st {};
    ASSERT_EQ(stat(SettingsFile(home).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings file holds device passwords";
#endif

    const StartResult second = StartProgram(home, kNoQuestion);
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.fileMenu, "&Fichier");
    EXPECT_EQ(second.helpMenu, "&Aide");
    EXPECT_EQ(second.firstPage, "Appareils");
}

TEST(StartUp, CancellingTheQuestionStoresTheSystemLanguage) {
    const FreshHome home;
    ASSERT_TRUE(StartProgram(home, -1).started);
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=0"), std::string::npos);
    EXPECT_TRUE(StartProgram(home, kNoQuestion).started);
}

TEST(StartUp, UnusableLanguageValuesStartUntranslatedWithoutAQuestion) {
    for (const char* value : {"7", "x"}) {
        SCOPED_TRACE(value);
        const FreshHome home;
        WriteLanguage(home, value);
        const StartResult result = StartProgram(home, kNoQuestion);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.title, "Varimesh V1.06");
        EXPECT_EQ(result.fileMenu, "&File");
        EXPECT_EQ(result.firstPage, "Devices");
    }
}

TEST(StartUp, GermanMenusAndNoFactoryPasswordsInTheSettingsFile) {
    const FreshHome home;
    WriteLanguage(home, "1");
    const StartResult result = StartProgram(home, kNoQuestion, "close-box");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.fileMenu, "&Datei");
    EXPECT_EQ(result.firstPage, "Geräte");
    // The factory credentials are used without being written to the file.
    const std::string settings = ReadFile(SettingsFile(home));
    for (const char* line : {"FtpPassword", "SessionPassword", "qvk", "wuz"}) {
        EXPECT_EQ(settings.find(line), std::string::npos) << line;
    }
}

TEST(StartUp, LanguageQuestionShowsEveryLanguageWithoutScrolling) {
    const FreshHome home;
    WriteLanguage(home, "3");
    ASSERT_TRUE(StartProgram(home, kNoQuestion, "language-dialog").started);
}

void WriteSettings(const std::string& home, const std::string& lines) {
    std::ofstream(SettingsFile(home)) << "Language=3\n" << lines;
}

std::string WindowKeys(const wxRect& r) {
    std::ostringstream keys;
    keys << "[Window]\nX=" << r.x << "\nY=" << r.y << "\nWidth=" << r.width
         << "\nHeight=" << r.height << "\n";
    return keys.str();
}

std::ostream& operator<<(std::ostream& out, const wxRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// A message catalogue (.mo) with the given translations, as msgfmt writes
// one: header, the two tables of (length, offset), then the texts.
std::string MessageCatalogue(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"}};
    entries.insert(entries.end(), texts.begin(), texts.end());
    std::sort(entries.begin(), entries.end());
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t at = translations + 8 * count;
    std::vector<std::uint32_t> words = {0x950412de, 0, count, originals, translations, 0, at};
    std::string strings;
    for (const bool translated : {false, true}) {
        for (const auto& entry : entries) {
            const std::string& text = translated ? entry.second : entry.first;
            words.push_back(static_cast<std::uint32_t>(text.size()));
            words.push_back(at);
            strings += text;
            strings += '\0';
            at += static_cast<std::uint32_t>(text.size() + 1);
        }
    }
    std::string bytes(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    return bytes + strings;
}

// A catalogue in the folder the program is started from, or in the one above
// it, is not the program's: a technician starts it from a download folder or
// a USB stick. Only the installed catalogues (or the build's, beside the
// program) are read.
TEST(StartUp, ACatalogueInTheWorkingFolderIsNotLoaded) {
    const FreshHome home;
    WriteLanguage(home, "1");
    const std::string planted = MessageCatalogue(
        {{"&File", "&Planted"}, {"Devices", "Planted"}, {"Varimesh", "Planted"}});
    std::error_code error;
    const std::string above = (std::filesystem::temp_directory_path(error) /
                               ("varimesh-start-" + std::to_string(wxGetProcessId())))
                                  .string();
    ASSERT_FALSE(error) << error.message();
    const std::string folder = above + "/inner";
    for (const std::string& where : {above, folder}) {
        std::filesystem::create_directories(where + "/de/LC_MESSAGES");
        std::ofstream(where + "/de/Varimesh.mo", std::ios::binary) << planted;
        std::ofstream(where + "/de/LC_MESSAGES/Varimesh.mo", std::ios::binary) << planted;
    }
#ifdef _WIN32
    _putenv_s(kStartFolderVariable, folder.c_str());
#else
    setenv(kStartFolderVariable, folder.c_str(), 1);
#endif
    const StartResult result = StartProgram(home, kNoQuestion);
#ifdef _WIN32
    _putenv_s(kStartFolderVariable, "");
#else
    unsetenv(kStartFolderVariable);
#endif
    std::filesystem::remove_all(above, error);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.fileMenu.find("Planted"), std::string::npos) << result.fileMenu;
    EXPECT_EQ(result.firstPage.find("Planted"), std::string::npos) << result.firstPage;
    EXPECT_EQ(result.title.find("Planted"), std::string::npos) << result.title;
}

TEST(MainWindow, PlaceAndSizeSurviveARestart) {
    const FreshHome home;
    WriteSettings(home, WindowKeys(wxRect(40, 30, 700, 560)));
    const StartResult first = StartProgram(home, kNoQuestion, "move-and-close");
    ASSERT_TRUE(first.started);
    EXPECT_EQ(first.rect, wxRect(40, 30, 700, 560)) << first.rect;
    const std::string settings = ReadFile(SettingsFile(home));
    for (const char* key : {"X=60", "Y=50", "Width=720", "Height=580", "Maximized=0"}) {
        EXPECT_NE(settings.find(key), std::string::npos) << key << " in\n" << settings;
    }
    const StartResult second = StartProgram(home, kNoQuestion);
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.rect, kMovedTo) << second.rect;
}

TEST(MainWindow, APlaceOffEveryScreenIsNotRestored) {
    // The test's screen is 1280 x 1024.
    const wxRect screen(0, 0, 1280, 1024);
    const struct {
        const char* name;
        wxRect saved;
        bool restored;  // at the saved place (moved into the screen where needed)
    } cases[] = {
        {"on a screen that is gone", wxRect(3000, 2000, 700, 560), false},
        {"above the screen", wxRect(100, -900, 700, 560), false},
        {"title bar on the screen, right edge off it", wxRect(900, 100, 700, 560), true},
        {"smaller than the window can be", wxRect(100, 100, 120, 90), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FreshHome home;
        WriteSettings(home, WindowKeys(c.saved));
        const StartResult result = StartProgram(home, kNoQuestion);
        ASSERT_TRUE(result.started);
        EXPECT_TRUE(screen.Contains(result.rect)) << result.rect;
        EXPECT_GE(result.rect.width, 640) << "the least size holds";
        EXPECT_GE(result.rect.height, 440) << "the least size holds";
        if (c.restored) {
            EXPECT_EQ(result.rect.y, c.saved.y) << result.rect;
        } else {
            EXPECT_NE(result.rect.GetPosition(), c.saved.GetPosition()) << result.rect;
        }
    }
}

TEST(MainWindow, MenusAboutBoxAndExit) {
    const FreshHome home;
    WriteLanguage(home, "3");
    const StartResult result = StartProgram(home, kNoQuestion, "menus");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.title, "Varimesh V1.06");
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=1"), std::string::npos);
}

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 5 && std::strcmp(argv[1], "--startup-child") == 0) return ChildMain(argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
