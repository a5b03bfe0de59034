// The devices' log-in in the settings file and the secret store.
#include "settings/device_credentials.h"

#include "core/device_info.h"
#include "platform/secret_store.h"
#include "settings/settings.h"


#include <string>

namespace Settings {
namespace {

const char kFtpUserKey[] = "/Device/FtpUser";
const char kFtpPasswordKey[] = "/Device/FtpPassword";
const char kSessionUserKey[] = "/Device/SessionUser";
const char kSessionPasswordKey[] = "/Device/SessionPassword";
// Set while a password lives in the secret store, so that a run that cannot
// reach the store knows it lacks one instead of taking the factory value.
const char kPasswordsInStoreKey[] = "/Device/PasswordsInSecretStore";
// The names in the secret store.
const char kFtpPasswordSecret[] = "Device/FtpPassword";
const char kSessionPasswordSecret[] = "Device/SessionPassword";
// Not translated: the store's own tools show them, whatever our language.
const char kFtpPasswordLabel[] = "Varimesh: FTP password of the devices";
const char kSessionPasswordLabel[] = "Varimesh: shell password of the devices";

// After one call that failed (a store that did not answer in time, or a
// keyring left locked), the store is not asked again in this run: each such
// call can take the store's whole time limit.
class SystemStore : public SecretStore {
public:
    bool IsAvailable() override { return !failed_ && platform::SecretStoreAvailable(); }
    bool Save(const wxString& key, const wxString& label, const wxString& secret) override {
        return Checked(platform::StoreSecret(Utf8(key), Utf8(label), Utf8(secret)));
    }
    bool Load(const wxString& key, wxString* secret) override {
        std::string value;
        if (!Checked(platform::LoadSecret(Utf8(key), &value))) return false;
        *secret = wxString::FromUTF8(value.data(), value.size());
        return true;
    }
    bool Delete(const wxString& key) override {
        return Checked(platform::DeleteSecret(Utf8(key)));
    }

private:
    bool Checked(platform::SecretResult result) {
        if (result == platform::SecretResult::Failed) failed_ = true;
        return result == platform::SecretResult::Ok;
    }
    static std::string Utf8(const wxString& text) {
        const wxScopedCharBuffer bytes = text.utf8_str();
        return std::string(bytes.data(), bytes.length());
    }

    bool failed_ = false;
};

struct PasswordKeys {
    const char* fileKey;
    const char* secretKey;
    const char* label;
};
const PasswordKeys kFtpPassword{kFtpPasswordKey, kFtpPasswordSecret, kFtpPasswordLabel};
const PasswordKeys kSessionPassword{kSessionPasswordKey, kSessionPasswordSecret,
                                    kSessionPasswordLabel};

// The store has the password exactly as given: the only proof that removing
// it from the file loses nothing.
bool StoredAndReadBack(SecretStore& store, const PasswordKeys& keys, const wxString& password) {
    if (!store.Save(keys.secretKey, keys.label, password)) return false;
    wxString back;
    return store.Load(keys.secretKey, &back) && back == password;
}

void WriteUser(wxConfigBase& config, const char* key, const wxString& value,
               const wxString& factory) {
    if (value == factory) {
        config.DeleteEntry(key, true);
    } else {
        config.Write(key, value);
    }
}

// Writes one password; true when it went to (or was removed from) the store.
bool WritePassword(wxConfigBase& config, SecretStore& store, const PasswordKeys& keys,
                   const wxString& value, const wxString& factory) {
    const bool storeAvailable = store.IsAvailable();
    if (value == factory) {
        config.DeleteEntry(keys.fileKey, true);
        if (!storeAvailable || store.Delete(keys.secretKey)) return storeAvailable;
        // The store kept an older password and would give it back at the
        // next start; a key in the file wins over the store.
        config.Write(keys.fileKey, value);
        return false;
    }
    if (storeAvailable && StoredAndReadBack(store, keys, value)) {
        config.DeleteEntry(keys.fileKey, true);
        return true;
    }
    // No store, or it did not take the password: the file, owner-only.
    config.Write(keys.fileKey, value);
    // An older value left in the store would come back should the file lose
    // the key.
    if (store.IsAvailable()) store.Delete(keys.secretKey);
    return false;
}

// Reads one password; `fileChanged` is set when a key moved out of the file.
// `unreachable` is set when the password should be in the store and is not to
// be had from it.
wxString ReadPassword(wxConfigBase& config, SecretStore& store, const PasswordKeys& keys,
                      const wxString& factory, bool* inStore, bool* fileChanged,
                      bool* unreachable) {
    *inStore = false;
    const bool storeAvailable = store.IsAvailable();
    if (config.Exists(keys.fileKey)) {
        const wxString value = config.Read(keys.fileKey, factory);
        if (storeAvailable && StoredAndReadBack(store, keys, value)) {
            config.DeleteEntry(keys.fileKey, true);
            *fileChanged = true;
            *inStore = true;
        }
        return value;
    }
    wxString value;
    if (storeAvailable && store.Load(keys.secretKey, &value)) {
        *inStore = true;
        return value;
    }
    if (config.ReadBool(kPasswordsInStoreKey, false)) *unreachable = true;
    return factory;
}

// The marker follows where the passwords are now.
void MarkPasswordsInStore(wxConfigBase& config, bool inStore) {
    if (inStore) {
        config.Write(kPasswordsInStoreKey, true);
    } else {
        config.DeleteEntry(kPasswordsInStoreKey, true);
    }
}

}  // namespace

DeviceCredentials FactoryDeviceCredentials() {
    return DeviceCredentials{kFactoryFtpUser, kFactoryFtpPassword, kFactorySessionUser,
                             kFactorySessionPassword};
}

SecretStore& SystemSecretStore() {
    static SystemStore store;
    return store;
}

DeviceCredentials ReadDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                        PasswordPlace* place) {
    const DeviceCredentials factory = FactoryDeviceCredentials();
    DeviceCredentials read;
    read.ftpUser = config.Read(kFtpUserKey, factory.ftpUser);
    read.sessionUser = config.Read(kSessionUserKey, factory.sessionUser);
    bool fileChanged = false;
    bool ftpInStore = false;
    bool sessionInStore = false;
    bool unreachable = false;
    read.ftpPassword = ReadPassword(config, store, kFtpPassword, factory.ftpPassword, &ftpInStore,
                                    &fileChanged, &unreachable);
    read.sessionPassword = ReadPassword(config, store, kSessionPassword, factory.sessionPassword,
                                        &sessionInStore, &fileChanged, &unreachable);
    const bool storeAvailable = store.IsAvailable();
    if (fileChanged) {
        MarkPasswordsInStore(config, true);
        SaveFile(config);
    }
    if (place != nullptr) {
        // A password still in the file after the move was not taken by the store.
        const bool leftInFile = config.Exists(kFtpPasswordKey) || config.Exists(kSessionPasswordKey);
        *place = unreachable                         ? PasswordPlace::StoreUnreachable
                 : storeAvailable && !leftInFile ? PasswordPlace::SecretStore
                                                 : PasswordPlace::SettingsFile;
    }
    return read;
}

PasswordPlace SaveDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                    const DeviceCredentials& credentials) {
    const DeviceCredentials factory = FactoryDeviceCredentials();
    WriteUser(config, kFtpUserKey, credentials.ftpUser, factory.ftpUser);
    WriteUser(config, kSessionUserKey, credentials.sessionUser, factory.sessionUser);
    const bool ftp = WritePassword(config, store, kFtpPassword, credentials.ftpPassword,
                                   factory.ftpPassword);
    const bool session = WritePassword(config, store, kSessionPassword,
                                       credentials.sessionPassword, factory.sessionPassword);
    // A factory password is in neither place; any other went to the store
    // when WritePassword says so.
    const bool anyInStore = (ftp && credentials.ftpPassword != factory.ftpPassword) ||
                            (session && credentials.sessionPassword != factory.sessionPassword);
    MarkPasswordsInStore(config, anyInStore);
    SaveFile(config);
    return ftp && session ? PasswordPlace::SecretStore : PasswordPlace::SettingsFile;
}

DeviceCredentials CurrentDeviceCredentials() {
    return DeviceCredentials{ftpUser, ftpPassword, sessionUser, sessionPassword};
}

void UseDeviceCredentials(const DeviceCredentials& credentials) {
    ftpUser = credentials.ftpUser;
    ftpPassword = credentials.ftpPassword;
    sessionUser = credentials.sessionUser;
    sessionPassword = credentials.sessionPassword;
}

}  // namespace Settings
