// Start-up as a user meets it: the language question on the first start, the
// stored choice on later starts, the title and the main window's menus and
// pages. Every start runs MyApp in a child process of its own, since an
// application object starts only once per process.
#include "app/my_app.h"
#include "app/my_frame.h"
#include "tests/support/gui_support.h"

#include <wx/menu.h>
#include <wx/notebook.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kNoQuestion = -2;

struct StartResult {
    bool started = false;
    std::string title;
    std::string fileMenu;
    std::string helpMenu;
    std::string firstPage;
    int pageCount = 0;
};

// Starts the program in a child process with the given HOME and answers the
// language question (kNoQuestion: none may appear). `extra` runs on the open
// main window. The child reports what it saw through a pipe.
StartResult StartProgram(const std::string& home, int languageAnswer,
                         const std::function<void(MyFrame*)>& extra = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        int argc = 1;
        char name[] = "varimesh";
        char* argv[] = {name, nullptr};
        wxApp::SetInstance(new MyApp);
        wxEntryStart(argc, argv);
        bool ok = false;
        if (languageAnswer == kNoQuestion) {
            NoDialogExpected guard;
            ok = wxTheApp->CallOnInit();
        } else {
            wxTEST_DIALOG(ok = wxTheApp->CallOnInit(), ExpectChoice(languageAnswer));
        }
        std::ostringstream out;
        auto* frame = dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow());
        if (ok && frame != nullptr) {
            PumpEvents();
            out << "started\n" << frame->GetTitle().utf8_str() << "\n"
                << frame->GetMenuBar()->GetMenuLabel(0).utf8_str() << "\n"
                << frame->GetMenuBar()->GetMenuLabel(1).utf8_str() << "\n"
                << frame->GetNotebook()->GetPageText(0).utf8_str() << "\n"
                << frame->GetNotebook()->GetPageCount() << "\n";
            if (extra) extra(frame);
        }
        const std::string report = out.str();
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
    }
    return result;
}

std::string FreshHome() {
    char pattern[] = "/tmp/varimesh-home-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string SettingsFile(const std::string& home) { return home + "/.Varimesh"; }

void WriteLanguage(const std::string& home, const std::string& value) {
    std::ofstream(SettingsFile(home)) << "Language=" << value << "\n";
}

}  // namespace

TEST(StartUp, FirstStartAsksForTheLanguageAndTheNextStartUsesIt) {
    const std::string home = FreshHome();
    const StartResult first = StartProgram(home, 1);  // "French"
    ASSERT_TRUE(first.started);
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=2"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(stat(SettingsFile(home).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the settings file holds device passwords";

    const StartResult second = StartProgram(home, kNoQuestion);
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.fileMenu, "&Fichier");
    EXPECT_EQ(second.helpMenu, "&Aide");
    EXPECT_EQ(second.firstPage, "Appareils");
}

TEST(StartUp, CancellingTheQuestionStoresTheSystemLanguage) {
    const std::string home = FreshHome();
    ASSERT_TRUE(StartProgram(home, -1).started);
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=0"), std::string::npos);
    EXPECT_TRUE(StartProgram(home, kNoQuestion).started);
}

TEST(StartUp, UnusableLanguageValuesStartUntranslatedWithoutAQuestion) {
    for (const char* value : {"7", "x"}) {
        SCOPED_TRACE(value);
        const std::string home = FreshHome();
        WriteLanguage(home, value);
        const StartResult result = StartProgram(home, kNoQuestion);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.title, "Varimesh V1.06");
        EXPECT_EQ(result.fileMenu, "&File");
        EXPECT_EQ(result.firstPage, "Devices");
    }
}

TEST(StartUp, GermanMenusAndDeviceCredentialsInTheSettingsFile) {
    const std::string home = FreshHome();
    WriteLanguage(home, "1");
    const StartResult result = StartProgram(home, kNoQuestion, [](MyFrame* frame) {
        // The close box closes without asking.
        frame->Close(false);
        EXPECT_TRUE(wxPendingDelete.Member(frame));
    });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.fileMenu, "&Datei");
    EXPECT_EQ(result.firstPage, "Geräte");
    const std::string settings = ReadFile(SettingsFile(home));
    for (const char* line : {"FtpUser=ftp", "FtpPassword=qvk", "SessionUser=tel",
                             "SessionPassword=wuz"}) {
        EXPECT_NE(settings.find(line), std::string::npos) << line;
    }
}

TEST(MainWindow, MenusAboutBoxAndExit) {
    const std::string home = FreshHome();
    WriteLanguage(home, "3");
    const StartResult result = StartProgram(home, kNoQuestion, [](MyFrame* frame) {
        wxMenuBar* bar = frame->GetMenuBar();
        EXPECT_EQ(bar->FindItem(wxID_EXIT)->GetItemLabel(), "E&xit\tAlt-X");
        EXPECT_EQ(bar->FindItem(wxID_ABOUT)->GetItemLabel(), "&About...\tF1");
        EXPECT_EQ(bar->FindItem(ID_CHANGE_LANGUAGE)->GetItemLabel(), "Change Language...");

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
    });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.title, "Varimesh V1.06");
    EXPECT_NE(ReadFile(SettingsFile(home)).find("Language=1"), std::string::npos);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
