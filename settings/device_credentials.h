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
#pragma once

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

// Where passwords can be kept besides the settings file. The program uses
// the system's (SystemSecretStore); the tests put one of their own in.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual bool IsAvailable() = 0;
    // False when the store did not take it.
    virtual bool Save(const wxString& key, const wxString& label, const wxString& secret) = 0;
    // False when the store holds nothing under the key or could not be read.
    virtual bool Load(const wxString& key, wxString* secret) = 0;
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

// Reads the log-in, moving passwords from the file into an available store.
// Missing values are the factory ones.
DeviceCredentials ReadDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                        PasswordPlace* place = nullptr);

// Saves the log-in: factory values are removed from file and store, other
// passwords go to the store when it takes them, else to the file. Returns
// where the passwords went.
PasswordPlace SaveDeviceCredentials(wxConfigBase& config, SecretStore& store,
                                    const DeviceCredentials& credentials);

// The log-in every device operation uses (the four globals of
// core/device_info.h). Call only while no device test runs.
DeviceCredentials CurrentDeviceCredentials();
void UseDeviceCredentials(const DeviceCredentials& credentials);

}  // namespace Settings
