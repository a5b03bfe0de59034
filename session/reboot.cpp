// Reboot command over the shell; the caller waits for the device's return.
#include "session/reboot.h"

#include "session/session.h"

int RebootDevice(const wxString& host) {
    wxSocketClient client(wxSOCKET_NONE);
    if (SessionLogIn(client, host) != 0) return 1;
    // Nothing is read after the echo: the device is going down.
    if (SessionCommand(client, "reboot", wxEmptyString) != 0) return 2;
    return 0;
}
