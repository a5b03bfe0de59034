// The settings file: owner-only whatever mode it had, and the factory device
// credentials used without being written.
#include "settings/settings.h"

#include "core/device_info.h"
#include "core/search_addresses.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

namespace {

// A HOME of its own for the test, so the settings file is the test's.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("HOME");
        oldHome_ = old ? old : "";
        char pattern[] = "/tmp/varimesh-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
        path_ = home_ + "/.Varimesh";
        ASSERT_EQ(Settings::SettingsFilePath().ToStdString(), path_);
    }
    void TearDown() override {
        delete wxConfigBase::Set(nullptr);
        std::remove(path_.c_str());
        rmdir(home_.c_str());
        setenv("HOME", oldHome_.c_str(), 1);
    }

    void WriteFile(const std::string& content, mode_t mode) {
        std::ofstream(path_, std::ios::binary) << content;
        ASSERT_EQ(chmod(path_.c_str(), mode), 0);
    }
    std::string ReadFile() const { return ::ReadFile(path_); }
    mode_t Mode() const {
        struct stat st {};
        EXPECT_EQ(stat(path_.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    std::string oldHome_;
    std::string home_;
    std::string path_;
};

}  // namespace

TEST_F(SettingsTest, AnExistingFileReadableByOthersBecomesOwnerOnlyWhenWritten) {
    WriteFile("Language=3\n[Device]\nFtpPassword=site\n", 0644);
    wxFileConfig* config = Settings::Open();
    EXPECT_EQ(Mode(), 0600u) << "made private as soon as it is opened";
    ASSERT_EQ(chmod(path_.c_str(), 0644), 0);  // someone loosens it while we run
    Settings::SetLanguage(*config, "1");
    EXPECT_EQ(Mode(), 0600u);
    EXPECT_NE(ReadFile().find("Language=1"), std::string::npos) << ReadFile();
    EXPECT_NE(ReadFile().find("FtpPassword=site"), std::string::npos) << ReadFile();
}

TEST_F(SettingsTest, ANewFileIsOwnerOnly) {
    wxFileConfig* config = Settings::Open();
    Settings::SetLanguage(*config, "2");
    EXPECT_EQ(Mode(), 0600u);
}

TEST_F(SettingsTest, FactoryCredentialsAreUsedButNotWritten) {
    const wxString saved[] = {ftpUser, ftpPassword, sessionUser, sessionPassword};
    WriteFile("Language=3\n[Device]\nSessionPassword=site\n", 0600);
    const std::string before = ReadFile();
    wxFileConfig* config = Settings::Open();
    Settings::LoadDeviceCredentials(*config);
    EXPECT_EQ(ftpUser, "ftp");
    EXPECT_EQ(ftpPassword, "qvk");
    EXPECT_EQ(sessionUser, "tel");
    EXPECT_EQ(sessionPassword, "site") << "a key in the file wins";
    delete wxConfigBase::Set(nullptr);
    EXPECT_EQ(ReadFile(), before) << "nothing written for the missing keys";
    ftpUser = saved[0];
    ftpPassword = saved[1];
    sessionUser = saved[2];
    sessionPassword = saved[3];
}

// The search addresses have a key of their own; a hand-edited line keeps its
// usable entries and loses the rest.
TEST_F(SettingsTest, SearchAddressesAreStoredUnderTheirKeyAndReadBackChecked) {
    WriteFile("Language=3\nSearchAddresses=10.4.0.20, nonsense 10.4.0.0/24;10.4.0.20 "
              "127.0.0.1 10.9.0.0/40\n",
              0600);
    wxFileConfig* config = Settings::Open();
    const wxArrayString read = Settings::SearchAddresses(*config);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "10.4.0.20");
    EXPECT_EQ(read[1], "10.4.0.0/24");

    wxArrayString entries;
    entries.Add("192.168.7.0/24");
    entries.Add("172.16.3.9");
    Settings::SetSearchAddresses(*config, entries);
    EXPECT_NE(ReadFile().find("SearchAddresses=192.168.7.0/24 172.16.3.9\n"), std::string::npos)
        << ReadFile();
    EXPECT_NE(ReadFile().find("Language=3"), std::string::npos);
    EXPECT_EQ(Mode(), 0600u);
    Settings::LoadSearchAddresses(*config);
    EXPECT_EQ(searchAddresses, entries);
    searchAddresses.Clear();
}

// The limit on devices tested at once: a positive number is taken, anything
// else (absent, zero, negative, not a number) sets no limit of the user's.
TEST_F(SettingsTest, ParallelDeviceTestsTakesOnlyAPositiveNumber) {
    const struct {
        const char* line;
        unsigned expected;
    } rows[] = {
        {"", 0},
        {"ParallelDeviceTests=8\n", 8},
        {"ParallelDeviceTests= 300 \n", 300},
        {"ParallelDeviceTests=0\n", 0},
        {"ParallelDeviceTests=-4\n", 0},
        {"ParallelDeviceTests=many\n", 0},
        {"ParallelDeviceTests=12x\n", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        WriteFile(std::string("Language=3\n") + row.line, 0600);
        delete wxConfigBase::Set(nullptr);
        wxFileConfig* config = Settings::Open();
        EXPECT_EQ(Settings::ParallelDeviceTests(*config), row.expected);
    }
}

TEST_F(SettingsTest, CsvSeparatorIsStoredAsChosenAndFollowsTheLanguageWithoutAChoice) {
    wxFileConfig* config = Settings::Open();
    EXPECT_EQ(Settings::CsvSeparator(*config), "") << "nothing chosen on a new file";
    const struct {
        const char* set;
        const char* stored;  // in the file, "" for no key
        const char* read;
    } choices[] = {
        {";", "CsvSeparator=;", ";"},
        {"\t", "CsvSeparator=tab", "\t"},  // a tab would be invisible in the file
        {"tab", "CsvSeparator=tab", "\t"},
        {",", "CsvSeparator=,", ","},
        {"", "", ""},  // back to the language's default
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.set);
        Settings::SetCsvSeparator(*config, c.set);
        EXPECT_EQ(Settings::CsvSeparator(*config), c.read);
        if (*c.stored) {
            EXPECT_NE(ReadFile().find(c.stored), std::string::npos) << ReadFile();
        } else {
            EXPECT_EQ(ReadFile().find("CsvSeparator"), std::string::npos) << ReadFile();
        }
    }
    // A hand-edited word is no choice: the language decides.
    config->Write("/CsvSeparator", "|");
    EXPECT_EQ(Settings::CsvSeparator(*config), "");

    const char* oldLang = std::getenv("LANG");
    const std::string savedLang = oldLang ? oldLang : "";
    const char* oldAll = std::getenv("LC_ALL");
    const std::string savedAll = oldAll ? oldAll : "";
    const char* oldMessages = std::getenv("LC_MESSAGES");
    const std::string savedMessages = oldMessages ? oldMessages : "";
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    const struct {
        const char* choice;
        const char* language;  // "Language": 1 German, 2 French, 3 English, 0/"" the system's
        const char* system;    // LANG
        char expected;
    } cases[] = {
        {"", "1", "en_US.UTF-8", ';'},   {"", "2", "en_US.UTF-8", ';'},
        {"", "3", "de_DE.UTF-8", ','},   {"", "0", "de_DE.UTF-8", ';'},
        {"", "", "de_AT.UTF-8", ';'},    {"", "0", "fr_CH.UTF-8", ';'},
        {"", "0", "en_GB.UTF-8", ','},   {"", "0", "C", ','},
        {",", "1", "de_DE.UTF-8", ','},  {";", "3", "en_US.UTF-8", ';'},
        {"\t", "1", "de_DE.UTF-8", '\t'}, {"tab", "3", "C", '\t'},
        {"|", "1", "C", ';'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("choice '") + c.choice + "' language '" + c.language +
                     "' LANG " + c.system);
        setenv("LANG", c.system, 1);
        EXPECT_EQ(Settings::CsvSeparatorFor(c.choice, c.language), c.expected);
    }
    // The settings file's own choice and language together.
    setenv("LANG", "C", 1);
    Settings::SetCsvSeparator(*config, "");
    Settings::SetLanguage(*config, "1");
    EXPECT_EQ(Settings::EffectiveCsvSeparator(*config), ';');
    Settings::SetCsvSeparator(*config, ",");
    EXPECT_EQ(Settings::EffectiveCsvSeparator(*config), ',');
    for (const auto& [name, value, was] :
         {std::tuple<const char*, const std::string&, const char*>{"LANG", savedLang, oldLang},
          {"LC_ALL", savedAll, oldAll},
          {"LC_MESSAGES", savedMessages, oldMessages}}) {
        if (was) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
}
