// The devices' FTP and shell log-in as the settings keep it: user names in
// the settings file, passwords in the system's secret store where there is
// one, else in the settings file (owner-only). A value equal to the factory
// one is not written: a file or store without a password has none to lose,
// and a site that never changed its devices keeps working with new devices as
// they come (the one exception: a store that will not delete an older
// password, which the file's key then overrides).
//
// Passwords found in the settings file while a store is available (a file
// from before, or edited by hand) are moved into the store: each one is
// removed from the file only once the store has taken it and gives back the
// same text.
//
// The file notes which password lives in the store, one key per password, so
// that a run that cannot read the store (a locked keyring) knows which one it
// lacks, and a factory password beside a stored one is never taken for a
// missing one.
#pragma once

#include "core/workbench.h"

#include <wx/confbase.h>
#include <wx/string.h>

namespace Settings {

struct DeviceCredentials {
    wxString ftpUser;
    wxString ftpPassword;
    wxString sessionUser;
    wxString sessionPassword;
};

// The values the devices come with.
DeviceCredentials FactoryDeviceCredentials();

// What a store said when asked for a secret.
enum class SecretLoad {
    Found,
    // The store answered: nothing under the key.
    NotFound,
    // No store, or it did not answer (a locked keyring, no time left).
    Failed,
};
const char* ToString(SecretLoad result);

// Where passwords can be kept besides the settings file. The program uses
// the system's (SystemSecretStore); the tests put one of their own in.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool IsAvailable() = 0;
    // False when the store did not take it.
    virtual bool Save(const wxString& key, const wxString& label, const wxString& secret) = 0;
    virtual SecretLoad Load(const wxString& key, wxString* secret) = 0;
    // True also when there was nothing to delete.
    virtual bool Delete(const wxString& key) = 0;
};

// The workstation's store (platform/secret_store.h).
SecretStore& SystemSecretStore();

// Where the passwords were put by the last read or save.
enum class PasswordPlace {
    SecretStore,
    SettingsFile,
    // The passwords were moved into the store, and it cannot give them now
    // (no desktop session, a locked keyring): the factory values stand in,
    // and the user must be told.
    StoreUnreachable,
};

// The passwords that are kept in the store and could not be read from it:
// the factory values stand in for them in this run, and nothing may be
// written in their place.
struct UnreadPasswords {
    bool ftp = false;
    bool session = false;
    bool Any() const { return ftp || session; }
};

// Reads the log-in, moving passwords from the file into an available store.
// Missing values are the factory ones.
DeviceCredentials ReadDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                        PasswordPlace* place = nullptr,
                                        UnreadPasswords* unread = nullptr);

// The fields of the log-in, to say which of them a save writes.
enum CredentialField : unsigned {
    kFtpUserField = 1,
    kFtpPasswordField = 2,
    kSessionUserField = 4,
    kSessionPasswordField = 8,
    kAllCredentialFields = 15,
};

// Saves the given fields of the log-in and leaves the others as they are
// (in the file and in the store): factory values are removed from file and
// store, other passwords go to the store when it takes them, else to the
// file. Returns where the passwords written went.
PasswordPlace SaveDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                    const DeviceCredentials& credentials,
                                    unsigned fields = kAllCredentialFields);

// The log-ins the window's operations use (Workbench::logIns), as the
// settings keep them, and back: the one place the two shapes meet.
DeviceCredentials CredentialsInUse(const Workbench& bench);
void UseDeviceCredentials(Workbench& bench, const DeviceCredentials& credentials);
// The passwords of the log-in in use that could not be read (set by
// Settings::LoadDeviceCredentials; a password saved since is read again).
UnreadPasswords UnreadPasswordsOf(const Workbench& bench);
void SetUnreadPasswords(Workbench& bench, const UnreadPasswords& unread);

}  // namespace Settings
