// The system's secret store for real: a round trip through it, and the
// settings' move of a password from the file into it. Runs in the
// secret_store entry, which gives it a D-Bus session and an unlocked GNOME
// Keyring of its own (run_with_secret_service.sh); skipped elsewhere, so a
// test never reaches the keyring of the person running it.
#include "platform/secret_store.h"
#include "settings/device_credentials.h"
#include "settings/settings.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <wx/confbase.h>
#include <wx/fileconf.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool InOwnSecretService() { return std::getenv("VARIMESH_SECRET_SERVICE_TEST") != nullptr; }

}  // namespace

TEST(SystemSecretStore, KeepsReplacesAndDeletesASecret) {
    if (!InOwnSecretService()) GTEST_SKIP() << "runs in the secret_store entry";
    ASSERT_TRUE(platform::SecretStoreAvailable());
    using platform::SecretResult;
    const std::string key = "Test/RoundTrip";
    std::string read;
    EXPECT_EQ(platform::LoadSecret(key, &read), SecretResult::NotFound);
    // Not ASCII, and with a blank: the store keeps UTF-8 as given.
    ASSERT_EQ(platform::StoreSecret(key, "Varimesh test", "p\xC3\xA4ss wort"), SecretResult::Ok);
    ASSERT_EQ(platform::LoadSecret(key, &read), SecretResult::Ok);
    EXPECT_EQ(read, "p\xC3\xA4ss wort");
    ASSERT_EQ(platform::StoreSecret(key, "Varimesh test", "second"), SecretResult::Ok);
    ASSERT_EQ(platform::LoadSecret(key, &read), SecretResult::Ok);
    EXPECT_EQ(read, "second") << "replaced, not kept beside the first";
    EXPECT_EQ(platform::DeleteSecret(key), SecretResult::Ok);
    EXPECT_EQ(platform::LoadSecret(key, &read), SecretResult::NotFound);
    EXPECT_EQ(platform::DeleteSecret(key), SecretResult::Ok) << "nothing to delete is no failure";
}

TEST(SystemSecretStore, PasswordsOfTheSettingsFileMoveIntoIt) {
    if (!InOwnSecretService()) GTEST_SKIP() << "runs in the secret_store entry";
    const std::string path = Settings::SettingsFilePath().ToStdString();
    std::ofstream(path, std::ios::binary)
        << "Language=3\n[Device]\nFtpUser=site\nFtpPassword=f-secret\n";
    wxFileConfig* config = Settings::Open();
    Settings::PasswordPlace place = Settings::PasswordPlace::SettingsFile;
    const Settings::DeviceCredentials read =
        Settings::ReadDeviceCredentials(*config, Settings::SystemSecretStore(), &place);
    EXPECT_EQ(read.ftpPassword, "f-secret");
    EXPECT_EQ(place, Settings::PasswordPlace::SecretStore);
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.find("FtpPassword"), std::string::npos) << file;
    EXPECT_NE(file.find("FtpUser=site"), std::string::npos) << file;
    std::string stored;
    ASSERT_EQ(platform::LoadSecret("Device/FtpPassword", &stored), platform::SecretResult::Ok);
    EXPECT_EQ(stored, "f-secret");

    // Back to the factory password: gone from the store as well.
    Settings::DeviceCredentials factory = Settings::FactoryDeviceCredentials();
    Settings::SaveDeviceCredentials(*config, Settings::SystemSecretStore(), factory);
    EXPECT_EQ(platform::LoadSecret("Device/FtpPassword", &stored), platform::SecretResult::NotFound);
    delete wxConfigBase::Set(nullptr);
    std::remove(path.c_str());
}
