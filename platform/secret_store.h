// The system's store of secrets: where the devices' passwords go when the
// workstation has one, instead of the settings file.
//
// Linux: the Secret Service (GNOME Keyring, KWallet) through libsecret,
// loaded at run time so the program also runs where it is not installed;
// without a session bus there is no store (no bus is started for us).
// Windows: the user's credential store (Credential Manager).
//
// Each secret is found by a key of ours ("Device/FtpPassword"); texts are
// UTF-8. No call shows anything or logs a secret.
#pragma once

#include <string>

namespace platform {

enum class SecretResult {
    Ok,
    NotFound,     // the store holds nothing under the key
    Unavailable,  // no store on this workstation or in this session
    Failed,       // the store refused, did not answer in time, or was locked
};

// Whether a store can be asked at all (library present, session bus known).
// A store that then fails an operation says so in the operation's result.
bool SecretStoreAvailable();
// `label` is what the store's own tools show beside the secret.
SecretResult StoreSecret(const std::string& key, const std::string& label,
                         const std::string& secret);
SecretResult LoadSecret(const std::string& key, std::string* secret);
// Ok also when there was nothing to delete.
SecretResult DeleteSecret(const std::string& key);

}  // namespace platform
