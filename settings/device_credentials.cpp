// The devices' log-in in the settings file and the secret store.
#include "settings/device_credentials.h"

#include "core/device_info.h"
#include "platform/secret_store.h"
#include "settings/settings.h"


#include <string>

namespace Settings {

const char* ToString(SecretLoad result) {
    switch (result) {
    case SecretLoad::Found: return "Found";
    case SecretLoad::NotFound: return "NotFound";
    case SecretLoad::Failed: return "Failed";
    }
    return "unknown";
}

namespace {

const char kFtpUserKey[] = "/Device/FtpUser";
const char kFtpPasswordKey[] = "/Device/FtpPassword";
const char kSessionUserKey[] = "/Device/SessionUser";
const char kSessionPasswordKey[] = "/Device/SessionPassword";
// Set while that password lives in the secret store, so that a run that
// cannot reach the store knows it lacks it instead of taking the factory
// value.
const char kFtpPasswordInStoreKey[] = "/Device/SecretStoreHoldsFtp";
const char kSessionPasswordInStoreKey[] = "/Device/SecretStoreHoldsSession";
// An earlier version's one key for both: some password is in the store.
const char kLegacyPasswordsInStoreKey[] = "/Device/PasswordsInSecretStore";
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
    SecretLoad Load(const wxString& key, wxString* secret) override {
        std::string value;
        const platform::SecretResult result = platform::LoadSecret(Utf8(key), &value);
        if (result == platform::SecretResult::NotFound) return SecretLoad::NotFound;
        if (!Checked(result)) return SecretLoad::Failed;
        *secret = wxString::FromUTF8(value.data(), value.size());
        return SecretLoad::Found;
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
    const char* inStoreKey;
};
const PasswordKeys kFtpPassword{kFtpPasswordKey, kFtpPasswordSecret, kFtpPasswordLabel,
                                kFtpPasswordInStoreKey};
const PasswordKeys kSessionPassword{kSessionPasswordKey, kSessionPasswordSecret,
                                    kSessionPasswordLabel, kSessionPasswordInStoreKey};

// The note follows where the password is now.
void MarkInStore(wxConfigBase& config, const PasswordKeys& keys, bool inStore) {
    if (inStore) {
        config.Write(keys.inStoreKey, true);
    } else {
        config.DeleteEntry(keys.inStoreKey, true);
    }
}

// The store has the password exactly as given: the only proof that removing
// it from the file loses nothing.
bool StoredAndReadBack(SecretStore& store, const PasswordKeys& keys, const wxString& password) {
    if (!store.Save(keys.secretKey, keys.label, password)) return false;
    wxString back;
    return store.Load(keys.secretKey, &back) == SecretLoad::Found && back == password;
}

void WriteUser(wxConfigBase& config, const char* key, const wxString& value,
               const wxString& factory) {
    if (value == factory) {
        config.DeleteEntry(key, true);
    } else {
        config.Write(key, value);
    }
}

// Writes one password and the note of where it is; true when it went to (or
// was removed from) the store.
bool WritePassword(wxConfigBase& config, SecretStore& store, const PasswordKeys& keys,
                   const wxString& value, const wxString& factory) {
    const bool storeAvailable = store.IsAvailable();
    MarkInStore(config, keys, false);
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
        MarkInStore(config, keys, true);
        return true;
    }
    // No store, or it did not take the password: the file, owner-only.
    config.Write(keys.fileKey, value);
    // An older value left in the store would come back should the file lose
    // the key.
    if (store.IsAvailable()) store.Delete(keys.secretKey);
    return false;
}

// Reads one password; `fileChanged` is set when the file changed (a key moved
// out of it, or the note of where the password is). `unread` is set when the
// password is in the store and is not to be had from it. `noted`: the file
// says it is in the store.
wxString ReadPassword(wxConfigBase& config, SecretStore& store, const PasswordKeys& keys,
                      const wxString& factory, bool noted, bool* fileChanged, bool* unread) {
    *unread = false;
    const bool storeAvailable = store.IsAvailable();
    if (config.Exists(keys.fileKey)) {
        const wxString value = config.Read(keys.fileKey, factory);
        if (storeAvailable && StoredAndReadBack(store, keys, value)) {
            config.DeleteEntry(keys.fileKey, true);
            MarkInStore(config, keys, true);
            *fileChanged = true;
        }
        return value;
    }
    wxString value;
    const SecretLoad loaded =
        storeAvailable ? store.Load(keys.secretKey, &value) : SecretLoad::Failed;
    if (loaded == SecretLoad::Found) {
        if (!config.ReadBool(keys.inStoreKey, false)) {
            MarkInStore(config, keys, true);
            *fileChanged = true;
        }
        return value;
    }
    // Only a password the file says is in the store is missing; one that
    // never went there is the factory one. A locked keyring may answer
    // "nothing there" too, so that answer does not undo the note.
    if (noted) *unread = true;
    return factory;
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
                                        PasswordPlace* place, UnreadPasswords* unread) {
    const DeviceCredentials factory = FactoryDeviceCredentials();
    DeviceCredentials read;
    read.ftpUser = config.Read(kFtpUserKey, factory.ftpUser);
    read.sessionUser = config.Read(kSessionUserKey, factory.sessionUser);
    bool fileChanged = false;
    // An earlier version's note does not say which password is in the store:
    // both may be, until the store tells.
    const bool legacy = config.ReadBool(kLegacyPasswordsInStoreKey, false);
    UnreadPasswords missing;
    read.ftpPassword =
        ReadPassword(config, store, kFtpPassword, factory.ftpPassword,
                     legacy || config.ReadBool(kFtpPasswordInStoreKey, false), &fileChanged,
                     &missing.ftp);
    read.sessionPassword =
        ReadPassword(config, store, kSessionPassword, factory.sessionPassword,
                     legacy || config.ReadBool(kSessionPasswordInStoreKey, false), &fileChanged,
                     &missing.session);
    const bool storeAvailable = store.IsAvailable();
    if (legacy) {
        const bool ftpNoted = config.ReadBool(kFtpPasswordInStoreKey, false);
        const bool sessionNoted = config.ReadBool(kSessionPasswordInStoreKey, false);
        // The store gave one of them: it works, and the other one, which it
        // does not hold, is the factory password. The notes of each now say
        // it all.
        if (ftpNoted || sessionNoted) {
            if (ftpNoted) missing.session = false;
            if (sessionNoted) missing.ftp = false;
            config.DeleteEntry(kLegacyPasswordsInStoreKey, true);
            fileChanged = true;
        }
    }
    if (fileChanged) SaveFile(config);
    if (place != nullptr) {
        // A password still in the file after the move was not taken by the store.
        const bool leftInFile = config.Exists(kFtpPasswordKey) || config.Exists(kSessionPasswordKey);
        *place = missing.Any()                   ? PasswordPlace::StoreUnreachable
                 : storeAvailable && !leftInFile ? PasswordPlace::SecretStore
                                                 : PasswordPlace::SettingsFile;
    }
    if (unread != nullptr) *unread = missing;
    return read;
}

PasswordPlace SaveDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                    const DeviceCredentials& credentials, unsigned fields) {
    const DeviceCredentials factory = FactoryDeviceCredentials();
    if (fields & kFtpUserField)
        WriteUser(config, kFtpUserKey, credentials.ftpUser, factory.ftpUser);
    if (fields & kSessionUserField)
        WriteUser(config, kSessionUserKey, credentials.sessionUser, factory.sessionUser);
    bool inStore = true;
    if (fields & kFtpPasswordField)
        inStore = WritePassword(config, store, kFtpPassword, credentials.ftpPassword,
                                factory.ftpPassword) &&
                  inStore;
    if (fields & kSessionPasswordField)
        inStore = WritePassword(config, store, kSessionPassword, credentials.sessionPassword,
                                factory.sessionPassword) &&
                  inStore;
    // Each password written has its own note now; the earlier version's note
    // would still speak for both.
    if (fields & (kFtpPasswordField | kSessionPasswordField) &&
        config.Exists(kLegacyPasswordsInStoreKey)) {
        // The password not written keeps what the old note said of it.
        if (!(fields & kFtpPasswordField) && !config.Exists(kFtpPasswordKey))
            config.Write(kFtpPasswordInStoreKey, true);
        if (!(fields & kSessionPasswordField) && !config.Exists(kSessionPasswordKey))
            config.Write(kSessionPasswordInStoreKey, true);
        config.DeleteEntry(kLegacyPasswordsInStoreKey, true);
    }
    SaveFile(config);
    return inStore ? PasswordPlace::SecretStore : PasswordPlace::SettingsFile;
}

DeviceCredentials CredentialsInUse(const Workbench& bench) {
    const DeviceLogIns& logIns = bench.logIns;
    return DeviceCredentials{logIns.ftp.user, logIns.ftp.password, logIns.shell.user,
                             logIns.shell.password};
}

void UseDeviceCredentials(Workbench& bench, const DeviceCredentials& credentials) {
    bench.logIns.ftp = LogIn{credentials.ftpUser, credentials.ftpPassword};
    bench.logIns.shell = LogIn{credentials.sessionUser, credentials.sessionPassword};
}

UnreadPasswords UnreadPasswordsOf(const Workbench& bench) {
    UnreadPasswords unread;
    unread.ftp = bench.ftpPasswordUnread;
    unread.session = bench.shellPasswordUnread;
    return unread;
}

void SetUnreadPasswords(Workbench& bench, const UnreadPasswords& unread) {
    bench.ftpPasswordUnread = unread.ftp;
    bench.shellPasswordUnread = unread.session;
}

}  // namespace Settings
