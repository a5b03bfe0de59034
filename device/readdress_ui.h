// "Give it an address in my network ...": moves a device that answered from
// outside this computer's networks into the subnet of one of its adapters,
// from the Devices page's context menu and the Device Options page. Also the
// two questions every re-addressing asks: is the new address free, and is
// the device there after the reboot.
#pragma once

#include "device/reboot_wait_ui.h"

#include <wx/progdlg.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

class wxWindow;

// The pause before the reboot after new network settings were sent: a device
// on DHCP needs longer to take them.
extern const RebootPauses kPausesAfterNetworkSettings;

// Asks which adapter (when there are several), proposes a free address in its
// subnet, lets the user edit it, sends it with the adapter's netmask and
// gateway by the save's safe re-addressing (command 5 to the device's serial
// number, by broadcast; CHIP.INI only when the device's file was read), then
// reboots the device at the new address, waits and runs `refresh`. Tells
// every failure. The device becomes the current one.
void GiveAddressInMyNetwork(wxWindow* page, std::int32_t serial,
                            const std::function<void(wxProgressDialog*)>& refresh);

// Asks before a device moves onto `address` when another device of the last
// search holds it or something answers there. True: go on.
bool ConfirmAddressFree(wxWindow* parent, const wxString& address, std::int32_t serial);

// After the reboot and refresh: tells the user when the device did not come
// back, or came back elsewhere than at `address`.
void ReportWhereTheDeviceIs(wxWindow* parent, std::int32_t serial, const wxString& name,
                            const wxString& address, bool dhcp);
