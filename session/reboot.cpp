// Reboot command over the shell; the caller waits for the device's return.
#include "session/reboot.h"

#include "session/session.h"

#include <ostream>

const char* ToString(RebootResult result) {
    switch (result) {
    case RebootResult::Accepted: return "Accepted";
    case RebootResult::LogInFailed: return "LogInFailed";
    case RebootResult::CommandFailed: return "CommandFailed";
    }
    return "unknown";
}

RebootResult RebootDevice(const wxString& host) {
    SessionClient client;
    if (SessionLogIn(client, host) != SessionResult::Ok) return RebootResult::LogInFailed;
    // Nothing is read after the echo: the device is going down.
    if (SessionCommand(client, "reboot", wxEmptyString) != SessionResult::Ok)
        return RebootResult::CommandFailed;
    return RebootResult::Accepted;
}
