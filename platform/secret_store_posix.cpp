// POSIX: the Secret Service through libsecret (secret_store_win.cpp is the
// Windows one).
//
// libsecret is opened with dlopen: the program has no build dependency on it
// and runs without it (the passwords then stay in the settings file). Its
// calls block on the session bus and, for a locked keyring, on the keyring's
// own unlock prompt; a watchdog cancels a call that has not returned within
// kStoreSeconds, so no call holds the program for longer.
#include "platform/secret_store.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace platform {
namespace {

// Long enough for a person to answer the keyring's unlock prompt.
constexpr int kStoreSeconds = 30;
constexpr char kSchemaName[] = "de.koven.Varimesh.Password";
constexpr char kKeyAttribute[] = "key";

// The part of libsecret's and GLib's interface we call, as their headers
// declare it (the build has no GLib headers).
struct GError {
    unsigned domain;
    int code;
    char* message;
};
struct SecretSchemaAttribute {
    const char* name;
    int type;  // 0: string
};
struct SecretSchema {
    const char* name;
    int flags;
    SecretSchemaAttribute attributes[32];
    int reserved;
    void* reserved1;
    void* reserved2;
    void* reserved3;
    void* reserved4;
    void* reserved5;
    void* reserved6;
    void* reserved7;
};

using StoreSync = int (*)(const SecretSchema*, const char*, const char*, const char*, void*,
                          GError**, ...);
using LookupSync = char* (*)(const SecretSchema*, void*, GError**, ...);
using ClearSync = int (*)(const SecretSchema*, void*, GError**, ...);
using PasswordFree = void (*)(char*);
using ErrorFree = void (*)(GError*);
using CancellableNew = void* (*)();
using CancellableCancel = void (*)(void*);
using ObjectUnref = void (*)(void*);

struct Library {
    bool loaded = false;
    StoreSync store = nullptr;
    LookupSync lookup = nullptr;
    ClearSync clear = nullptr;
    PasswordFree passwordFree = nullptr;
    ErrorFree errorFree = nullptr;
    CancellableNew cancellableNew = nullptr;
    CancellableCancel cancel = nullptr;
    ObjectUnref unref = nullptr;
};

template <typename Function>
Function Symbol(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

const Library& Secret() {
    static const Library library = [] {
        Library l;
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return l;
        // GLib's and GIO's symbols come with libsecret's own dependencies.
        l.store = Symbol<StoreSync>(handle, "secret_password_store_sync");
        l.lookup = Symbol<LookupSync>(handle, "secret_password_lookup_sync");
        l.clear = Symbol<ClearSync>(handle, "secret_password_clear_sync");
        l.passwordFree = Symbol<PasswordFree>(handle, "secret_password_free");
        l.errorFree = Symbol<ErrorFree>(handle, "g_error_free");
        l.cancellableNew = Symbol<CancellableNew>(handle, "g_cancellable_new");
        l.cancel = Symbol<CancellableCancel>(handle, "g_cancellable_cancel");
        l.unref = Symbol<ObjectUnref>(handle, "g_object_unref");
        l.loaded = l.store && l.lookup && l.clear && l.passwordFree && l.errorFree &&
                   l.cancellableNew && l.cancel && l.unref;
        return l;
    }();
    return library;
}

const SecretSchema& Schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = kSchemaName;
        s.attributes[0] = {kKeyAttribute, 0};
        return s;
    }();
    return schema;
}

// Without a known session bus GLib would start one of its own through the
// X server (dbus-launch), which outlives us; we ask no store then.
bool SessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat st {};
    return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Cancels the call's GCancellable unless the call returns first.
class Watchdog {
public:
    explicit Watchdog(const Library& library)
        : library_(library), cancellable_(library.cancellableNew()) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(kStoreSeconds),
                                   [this] { return done_; })) {
                library_.cancel(cancellable_);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
        library_.unref(cancellable_);
    }
    void* Cancellable() const { return cancellable_; }

private:
    const Library& library_;
    void* cancellable_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// Frees the error; true when there was one.
bool Failed(const Library& library, GError* error) {
    if (error == nullptr) return false;
    library.errorFree(error);
    return true;
}

}  // namespace

bool SecretStoreAvailable() { return Secret().loaded && SessionBusKnown(); }

SecretResult StoreSecret(const std::string& key, const std::string& label,
                         const std::string& secret) {
    if (!SecretStoreAvailable()) return SecretResult::Unavailable;
    const Library& library = Secret();
    Watchdog watchdog(library);
    GError* error = nullptr;
    const int stored = library.store(&Schema(), nullptr, label.c_str(), secret.c_str(),
                                     watchdog.Cancellable(), &error, kKeyAttribute,
                                     key.c_str(), static_cast<const char*>(nullptr));
    if (Failed(library, error) || !stored) return SecretResult::Failed;
    return SecretResult::Ok;
}

SecretResult LoadSecret(const std::string& key, std::string* secret) {
    if (!SecretStoreAvailable()) return SecretResult::Unavailable;
    const Library& library = Secret();
    Watchdog watchdog(library);
    GError* error = nullptr;
    char* found = library.lookup(&Schema(), watchdog.Cancellable(), &error, kKeyAttribute,
                                 key.c_str(), static_cast<const char*>(nullptr));
    if (Failed(library, error)) {
        if (found != nullptr) library.passwordFree(found);
        return SecretResult::Failed;
    }
    if (found == nullptr) return SecretResult::NotFound;
    *secret = found;
    // Wipes the copy libsecret made.
    library.passwordFree(found);
    return SecretResult::Ok;
}

SecretResult DeleteSecret(const std::string& key) {
    if (!SecretStoreAvailable()) return SecretResult::Unavailable;
    const Library& library = Secret();
    Watchdog watchdog(library);
    GError* error = nullptr;
    library.clear(&Schema(), watchdog.Cancellable(), &error, kKeyAttribute, key.c_str(),
                  static_cast<const char*>(nullptr));
    // False without an error: there was nothing to delete.
    return Failed(library, error) ? SecretResult::Failed : SecretResult::Ok;
}

}  // namespace platform
