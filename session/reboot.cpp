// Reboot command over the shell; the caller waits for the device's return.
#include "session/reboot.h"

#include "session/session.h"

#include <ostream>

namespace {

// A session that stopped answering or was cancelled says so; any other
// failure is the step's own.
RebootResult Failure(SessionResult session, RebootResult step) {
    switch (session) {
    case SessionResult::TimedOut: return RebootResult::TimedOut;
    case SessionResult::Cancelled: return RebootResult::Cancelled;
    default: return step;
    }
}

}  // namespace

const char* ToString(RebootResult result) {
    switch (result) {
    case RebootResult::Accepted: return "Accepted";
    case RebootResult::LogInFailed: return "LogInFailed";
    case RebootResult::CommandFailed: return "CommandFailed";
    case RebootResult::TimedOut: return "TimedOut";
    case RebootResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

RebootResult RebootDevice(const DeviceAccess& access) {
    ShellConnection shell;
    const SessionResult logIn = SessionLogIn(shell, access);
    if (logIn != SessionResult::Ok) return Failure(logIn, RebootResult::LogInFailed);
    // Nothing is read after the echo: the device is going down.
    const SessionResult command = SessionCommand(shell, "reboot", wxEmptyString);
    if (command != SessionResult::Ok) return Failure(command, RebootResult::CommandFailed);
    return RebootResult::Accepted;
}
