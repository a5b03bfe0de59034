// TCP reachability probe: a server counts as present only once it has sent data.
#pragma once

#include "core/result_name.h"

#include <wx/string.h>

#include <cstdint>

// The numbers are the ones the probe has always logged and tests name.
enum class ProbeResult {
    // A server answered (or the connect succeeded at once).
    ServerAnswered = 0,
    NoSocket,
    NoNonBlockingMode,
    // The connect failed at once.
    ConnectFailed,
    WaitFailed,
    // Readable and exceptional at the same time.
    ReadableAndExceptional = 6,
    ConnectionReset,
    // SO_ERROR could not be read.
    PendingErrorUnreadable,
    // An error is pending: on Linux this is how a refused connection ends.
    PendingError,
    // Nothing within the limit.
    NoAnswer = 99,
};

const char* ToString(ProbeResult result);

ProbeResult ProbeTcpPort(const wxString& host, std::uint16_t port, int seconds);
