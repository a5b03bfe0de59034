// Windows: the user's credential store (Credential Manager), generic
// credentials named "Varimesh/<key>" and kept on this machine for this user
// (secret_store_posix.cpp is the Linux one). The calls are local and return
// at once.
#include "platform/secret_store.h"

#include <windows.h>
#include <wincred.h>

#include <string>

namespace platform {
namespace {

std::wstring Wide(const std::string& utf8) {
    // A zero-length source makes MultiByteToWideChar fail, so empty input returns here.
    if (utf8.empty()) return std::wstring();
    // The first call, without a buffer, returns how many UTF-16 units are needed, and the second
    // fills them. The size is explicit, so no terminator is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                        length);
    return wide;
}

// The key "Device/FtpPassword" becomes the target "Varimesh/Device/FtpPassword".
std::wstring Target(const std::string& key) { return L"Varimesh/" + Wide(key); }

}  // namespace

// No check is made; a failing store shows up in each operation's result.
bool SecretStoreAvailable() { return true; }

SecretResult StoreSecret(const std::string& key, const std::string& label,
                         const std::string& secret) {
    std::wstring target = Target(key);
    std::wstring comment = Wide(label);
    std::wstring user = L"Varimesh";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    // CREDENTIALW takes non-const pointers, hence &target[0]; these strings must outlive the
    // CredWriteW call.
    credential.TargetName = &target[0];
    credential.Comment = comment.empty() ? nullptr : &comment[0];
    // The blob holds the raw UTF-8 bytes without a terminator; LoadSecret reads back exactly this
    // many bytes.
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = &user[0];
    return CredWriteW(&credential, 0) ? SecretResult::Ok : SecretResult::Failed;
}

SecretResult LoadSecret(const std::string& key, std::string* secret) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(Target(key).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        // ERROR_NOT_FOUND separates a missing credential from the store refusing.
        return GetLastError() == ERROR_NOT_FOUND ? SecretResult::NotFound : SecretResult::Failed;
    }
    secret->assign(reinterpret_cast<const char*>(credential->CredentialBlob),
                   credential->CredentialBlobSize);
    // The buffer is zeroed before CredFree so no copy of the secret stays in freed memory.
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return SecretResult::Ok;
}

SecretResult DeleteSecret(const std::string& key) {
    if (CredDeleteW(Target(key).c_str(), CRED_TYPE_GENERIC, 0)) return SecretResult::Ok;
    // As the header promises, a missing credential counts as deleted.
    return GetLastError() == ERROR_NOT_FOUND ? SecretResult::Ok : SecretResult::Failed;
}

}  // namespace platform
