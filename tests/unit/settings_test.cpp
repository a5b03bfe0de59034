// The settings file: owner-only whatever mode it had, the factory device
// credentials used without being written, and the passwords moved into a
// secret store only where it keeps them.
#include "settings/settings.h"
#include "settings/device_credentials.h"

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
#include <map>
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

// A store of our own in the place of the system's: what it holds, whether it
// is there at all, and whether it takes or gives back what it is given.
class MemoryStore : public Settings::SecretStore {
public:
    bool available = true;
    bool refusesSave = false;
    // Gives back something else than it took (a store that mangles text).
    bool readsBackWrong = false;
    bool refusesDelete = false;
    // A locked keyring: there, but it gives nothing.
    bool locked = false;
    std::map<wxString, wxString> secrets;

    bool IsAvailable() override { return available; }
    bool Save(const wxString& key, const wxString&, const wxString& secret) override {
        if (!available || refusesSave) return false;
        secrets[key] = secret;
        return true;
    }
    Settings::SecretLoad Load(const wxString& key, wxString* secret) override {
        if (!available || locked) return Settings::SecretLoad::Failed;
        const auto found = secrets.find(key);
        if (found == secrets.end()) return Settings::SecretLoad::NotFound;
        *secret = readsBackWrong ? found->second + "?" : found->second;
        return Settings::SecretLoad::Found;
    }
    bool Delete(const wxString& key) override {
        if (!available || refusesDelete) return false;
        secrets.erase(key);
        return true;
    }
};

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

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
    WriteFile("Language=3\n[Device]\nSessionPassword=site\n", 0600);
    const std::string before = ReadFile();
    wxFileConfig* config = Settings::Open();
    MemoryStore noStore;
    noStore.available = false;
    Workbench bench;
    Settings::LoadDeviceCredentials(*config, noStore, bench);
    EXPECT_EQ(bench.logIns.ftp.user, "ftp");
    EXPECT_EQ(bench.logIns.ftp.password, "qvk");
    EXPECT_EQ(bench.logIns.shell.user, "tel");
    EXPECT_EQ(bench.logIns.shell.password, "site") << "a key in the file wins";
    delete wxConfigBase::Set(nullptr);
    EXPECT_EQ(ReadFile(), before) << "nothing written for the missing keys";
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
    Workbench bench;
    Settings::LoadSearchAddresses(*config, bench);
    EXPECT_EQ(bench.searchAddresses, entries);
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

// Active FTP is a site's choice: only a clear "on" under [Device] turns it
// on, and passive (the default) is no key at all.
TEST_F(SettingsTest, ActiveFtpIsOnOnlyWhenTheFileSaysSo) {
    const struct {
        const char* lines;
        bool active;
    } rows[] = {
        {"", false},
        {"[Device]\nActiveFtp=1\n", true},
        {"[Device]\nActiveFtp=true\n", true},
        {"[Device]\nActiveFtp= Yes \n", true},
        {"[Device]\nActiveFtp=on\n", true},
        {"[Device]\nActiveFtp=0\n", false},
        {"[Device]\nActiveFtp=maybe\n", false},
        {"ActiveFtp=1\n", false},  // not in its group
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines);
        WriteFile(std::string("Language=3\n") + row.lines, 0600);
        delete wxConfigBase::Set(nullptr);
        wxFileConfig* config = Settings::Open();
        EXPECT_EQ(Settings::ActiveFtp(*config), row.active);
    }
    WriteFile("Language=3\n", 0600);
    delete wxConfigBase::Set(nullptr);
    wxFileConfig* config = Settings::Open();
    Settings::SetActiveFtp(*config, true);
    EXPECT_TRUE(Holds(ReadFile(), "[Device]\nActiveFtp=1")) << ReadFile();
    EXPECT_TRUE(Settings::ActiveFtp(*config));
    Settings::SetActiveFtp(*config, false);
    EXPECT_FALSE(Holds(ReadFile(), "ActiveFtp")) << ReadFile();
    EXPECT_FALSE(Settings::ActiveFtp(*config));
    EXPECT_EQ(Mode(), 0600u);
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

// Passwords already in the file move into a store that takes them and gives
// them back unchanged; otherwise they stay in the file. The values read are
// the same either way.
TEST_F(SettingsTest, PasswordsInTheFileMoveIntoAWorkingStoreOnly) {
    const struct {
        const char* name;
        bool available;
        bool refusesSave;
        bool readsBackWrong;
        bool moved;
    } rows[] = {
        {"working store", true, false, false, true},
        {"no store", false, false, false, false},
        {"store refuses", true, true, false, false},
        {"store gives back something else", true, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile("Language=3\n[Device]\nFtpUser=site\nFtpPassword=f-secret\n"
                  "SessionPassword=s-secret\n",
                  0644);
        delete wxConfigBase::Set(nullptr);
        wxFileConfig* config = Settings::Open();
        MemoryStore store;
        store.available = row.available;
        store.refusesSave = row.refusesSave;
        store.readsBackWrong = row.readsBackWrong;
        Settings::PasswordPlace place = Settings::PasswordPlace::SecretStore;
        const Settings::DeviceCredentials read =
            Settings::ReadDeviceCredentials(*config, store, &place);
        EXPECT_EQ(read.ftpUser, "site");
        EXPECT_EQ(read.ftpPassword, "f-secret");
        EXPECT_EQ(read.sessionUser, "tel") << "factory value for a missing key";
        EXPECT_EQ(read.sessionPassword, "s-secret");
        const std::string file = ReadFile();
        EXPECT_TRUE(Holds(file, "FtpUser=site")) << "user names stay in the file";
        EXPECT_EQ(Holds(file, "FtpPassword="), !row.moved) << file;
        EXPECT_EQ(Holds(file, "SessionPassword="), !row.moved) << file;
        EXPECT_FALSE(Holds(file, "SessionUser=")) << "the factory value is not written";
        EXPECT_EQ(place, row.moved ? Settings::PasswordPlace::SecretStore
                                   : Settings::PasswordPlace::SettingsFile);
        EXPECT_EQ(Mode(), 0600u);
        if (row.moved) {
            EXPECT_EQ(store.secrets["Device/FtpPassword"], "f-secret");
            EXPECT_EQ(store.secrets["Device/SessionPassword"], "s-secret");
            // The next start finds them in the store alone.
            delete wxConfigBase::Set(nullptr);
            config = Settings::Open();
            const Settings::DeviceCredentials again =
                Settings::ReadDeviceCredentials(*config, store);
            EXPECT_EQ(again.ftpPassword, "f-secret");
            EXPECT_EQ(again.sessionPassword, "s-secret");
            // A run that cannot reach the store (the command line over ssh,
            // a locked keyring) knows the passwords are missing: it must say
            // so rather than log in with the factory values unannounced.
            store.available = false;
            delete wxConfigBase::Set(nullptr);
            config = Settings::Open();
            Settings::PasswordPlace away = Settings::PasswordPlace::SecretStore;
            const Settings::DeviceCredentials without =
                Settings::ReadDeviceCredentials(*config, store, &away);
            EXPECT_EQ(away, Settings::PasswordPlace::StoreUnreachable);
            EXPECT_EQ(without.ftpPassword, Settings::FactoryDeviceCredentials().ftpPassword);
            // Saved back to the factory values: nothing is in the store any
            // more, and nothing is missing.
            store.available = true;
            Settings::SaveDeviceCredentials(*config, store, Settings::FactoryDeviceCredentials());
            store.available = false;
            Settings::ReadDeviceCredentials(*config, store, &away);
            EXPECT_EQ(away, Settings::PasswordPlace::SettingsFile) << ReadFile();
        }
    }
}

// Saving: factory values are written nowhere (and removed where they were),
// other passwords go to the store when it works and to the file when not,
// never to both.
TEST_F(SettingsTest, SavedPasswordsGoToTheStoreOrTheFileAndFactoryValuesNowhere) {
    const Settings::DeviceCredentials factory = Settings::FactoryDeviceCredentials();
    const Settings::DeviceCredentials site{"site", "f-new", factory.sessionUser, "s-new"};
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available ? "store" : "no store");
        WriteFile("Language=3\n", 0600);
        delete wxConfigBase::Set(nullptr);
        wxFileConfig* config = Settings::Open();
        MemoryStore store;
        store.available = available;
        EXPECT_EQ(Settings::SaveDeviceCredentials(*config, store, site),
                  available ? Settings::PasswordPlace::SecretStore
                            : Settings::PasswordPlace::SettingsFile);
        std::string file = ReadFile();
        EXPECT_TRUE(Holds(file, "FtpUser=site")) << file;
        EXPECT_FALSE(Holds(file, "SessionUser=")) << file;
        EXPECT_EQ(Holds(file, "FtpPassword=f-new"), !available) << file;
        EXPECT_EQ(Holds(file, "SessionPassword=s-new"), !available) << file;
        EXPECT_EQ(store.secrets.size(), available ? 2u : 0u);
        EXPECT_EQ(Mode(), 0600u);
        delete wxConfigBase::Set(nullptr);
        config = Settings::Open();
        const Settings::DeviceCredentials read = Settings::ReadDeviceCredentials(*config, store);
        EXPECT_EQ(read.ftpUser, "site");
        EXPECT_EQ(read.ftpPassword, "f-new");
        EXPECT_EQ(read.sessionPassword, "s-new");

        // Back to the factory log-in: nothing of it is left anywhere.
        Settings::SaveDeviceCredentials(*config, store, factory);
        file = ReadFile();
        EXPECT_FALSE(Holds(file, "[Device]")) << file;
        EXPECT_FALSE(Holds(file, "Password")) << file;
        EXPECT_TRUE(store.secrets.empty());
        EXPECT_TRUE(Holds(file, "Language=3")) << file;
    }
    // A store that does not take the password: the file has it, and the
    // store keeps no older one that could come back.
    WriteFile("Language=3\n", 0600);
    delete wxConfigBase::Set(nullptr);
    wxFileConfig* config = Settings::Open();
    MemoryStore store;
    store.secrets["Device/FtpPassword"] = "old";
    store.refusesSave = true;
    EXPECT_EQ(Settings::SaveDeviceCredentials(*config, store, site),
              Settings::PasswordPlace::SettingsFile);
    EXPECT_TRUE(Holds(ReadFile(), "FtpPassword=f-new")) << ReadFile();
    EXPECT_EQ(store.secrets.count("Device/FtpPassword"), 0u);

    // A store that cannot delete an older password: the factory value goes
    // into the file after all, or the old one would come back.
    MemoryStore stuck;
    stuck.secrets["Device/SessionPassword"] = "old";
    stuck.refusesDelete = true;
    Settings::SaveDeviceCredentials(*config, stuck, factory);
    EXPECT_EQ(Settings::ReadDeviceCredentials(*config, stuck).sessionPassword,
              factory.sessionPassword);
}

// The dialog's other two settings: absent or zero is no key; a value that is
// none of the choices reads as no choice.
TEST_F(SettingsTest, ParallelTestsAndCsvSeparatorAreStoredAsChosen) {
    WriteFile("Language=3\nCsvSeparator=|\n", 0600);
    wxFileConfig* config = Settings::Open();
    EXPECT_EQ(Settings::CsvSeparator(*config), "");
    // The dialog's choices, as it sets them and reads them back.
    for (const char* value : {",", ";", "\t", ""}) {
        Settings::SetCsvSeparator(*config, value);
        EXPECT_EQ(Settings::CsvSeparator(*config), value);
    }
    EXPECT_FALSE(Holds(ReadFile(), "CsvSeparator")) << ReadFile();
    Settings::SetParallelDeviceTests(*config, 12);
    EXPECT_TRUE(Holds(ReadFile(), "ParallelDeviceTests=12")) << ReadFile();
    EXPECT_EQ(Settings::ParallelDeviceTests(*config), 12u);
    Settings::SetParallelDeviceTests(*config, 0);
    EXPECT_FALSE(Holds(ReadFile(), "ParallelDeviceTests")) << ReadFile();
    EXPECT_EQ(Mode(), 0600u);
}

// A stored password beside a factory one: the store that works gives the
// one it holds and nobody is warned (also for a file of the earlier version,
// whose one note spoke of both); a store that cannot be read (locked, or no
// session) warns of the stored password alone.
TEST_F(SettingsTest, OnlyAStoredPasswordThatCannotBeReadIsMissing) {
    const Settings::DeviceCredentials factory = Settings::FactoryDeviceCredentials();
    const struct {
        const char* name;
        const char* notes;  // the [Device] keys that say what is in the store
        bool available;
        bool locked;
        Settings::PasswordPlace place;
        bool ftpUnread;
    } rows[] = {
        {"store works", "SecretStoreHoldsFtp=1\n", true, false,
         Settings::PasswordPlace::SecretStore, false},
        {"store works, earlier version's note", "PasswordsInSecretStore=1\n", true, false,
         Settings::PasswordPlace::SecretStore, false},
        {"keyring locked", "SecretStoreHoldsFtp=1\n", true, true,
         Settings::PasswordPlace::StoreUnreachable, true},
        {"no store in this session", "SecretStoreHoldsFtp=1\n", false, false,
         Settings::PasswordPlace::StoreUnreachable, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(std::string("Language=3\n[Device]\n") + row.notes, 0600);
        delete wxConfigBase::Set(nullptr);
        wxFileConfig* config = Settings::Open();
        MemoryStore store;
        store.secrets["Device/FtpPassword"] = "f-stored";
        store.available = row.available;
        store.locked = row.locked;
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start == 1 ? "first start" : "next start");
            Settings::PasswordPlace place = Settings::PasswordPlace::SettingsFile;
            Settings::UnreadPasswords unread;
            unread.session = true;
            const Settings::DeviceCredentials read =
                Settings::ReadDeviceCredentials(*config, store, &place, &unread);
            EXPECT_EQ(place, row.place);
            EXPECT_EQ(unread.ftp, row.ftpUnread);
            EXPECT_FALSE(unread.session) << "the factory password is not missing";
            EXPECT_EQ(read.ftpPassword, row.ftpUnread ? factory.ftpPassword : "f-stored");
            EXPECT_EQ(read.sessionPassword, factory.sessionPassword);
            delete wxConfigBase::Set(nullptr);
            config = Settings::Open();
        }
        EXPECT_EQ(store.secrets.size(), 1u);
        EXPECT_FALSE(Holds(ReadFile(), "Password=")) << ReadFile();
    }
}

// Saving some fields leaves the others where they are: with the keyring
// locked, a new user name or shell password keeps the stored FTP password
// (which the run could not read) in the store and noted as there.
TEST_F(SettingsTest, ASaveOfSomeFieldsLeavesAnUnreadPasswordInTheStore) {
    const Settings::DeviceCredentials factory = Settings::FactoryDeviceCredentials();
    WriteFile("Language=3\n[Device]\nSecretStoreHoldsFtp=1\n", 0600);
    wxFileConfig* config = Settings::Open();
    MemoryStore store;
    store.secrets["Device/FtpPassword"] = "f-stored";
    store.locked = true;
    Settings::UnreadPasswords unread;
    Settings::DeviceCredentials inUse =
        Settings::ReadDeviceCredentials(*config, store, nullptr, &unread);
    ASSERT_TRUE(unread.ftp);
    // The dialog's save: the user name and the shell password changed.
    inUse.ftpUser = "site";
    inUse.sessionPassword = "s-new";
    store.locked = false;  // unlocked meanwhile: the save may use the store
    Settings::SaveDeviceCredentials(*config, store, inUse,
                                    Settings::kFtpUserField | Settings::kSessionPasswordField);
    const std::string file = ReadFile();
    EXPECT_TRUE(Holds(file, "FtpUser=site")) << file;
    EXPECT_TRUE(Holds(file, "SecretStoreHoldsFtp=1")) << file;
    EXPECT_TRUE(Holds(file, "SecretStoreHoldsSession=1")) << file;
    EXPECT_FALSE(Holds(file, "FtpPassword=")) << "no stand-in written: " << file;
    EXPECT_EQ(store.secrets["Device/FtpPassword"], "f-stored");
    EXPECT_EQ(store.secrets["Device/SessionPassword"], "s-new");
    delete wxConfigBase::Set(nullptr);
    config = Settings::Open();
    const Settings::DeviceCredentials read = Settings::ReadDeviceCredentials(*config, store);
    EXPECT_EQ(read.ftpPassword, "f-stored");
    EXPECT_EQ(read.sessionPassword, "s-new");
    EXPECT_EQ(read.ftpUser, "site");
    EXPECT_EQ(read.sessionUser, factory.sessionUser);

    // Still locked at the save: nothing of the store is touched either.
    store.locked = true;
    inUse = Settings::ReadDeviceCredentials(*config, store, nullptr, &unread);
    ASSERT_TRUE(unread.ftp && unread.session);
    inUse.sessionUser = "site";
    Settings::SaveDeviceCredentials(*config, store, inUse, Settings::kSessionUserField);
    EXPECT_EQ(store.secrets.size(), 2u);
    EXPECT_TRUE(Holds(ReadFile(), "SecretStoreHoldsFtp=1")) << ReadFile();
    EXPECT_TRUE(Holds(ReadFile(), "SecretStoreHoldsSession=1")) << ReadFile();
    EXPECT_FALSE(Holds(ReadFile(), "Password=")) << ReadFile();
}
