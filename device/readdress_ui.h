// "Give it an address in my network ...": moves a device that answered from
// outside this computer's networks into the subnet of one of its adapters,
// from the Devices page's context menu and the Device Options page. Also the
// two questions every re-addressing asks: is the new address free, and is
// the device there after the reboot.
#pragma once

#include "config/settings_save.h"
#include "core/device_info.h"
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
void GiveAddressInMyNetwork(wxWindow* page, Workbench& bench, std::int32_t serial,
                            const std::function<void(wxGenericProgressDialog*)>& refresh);

// Asks before a device moves onto `address` when another device of the last
// search holds it or something answers there. True: go on.
bool ConfirmAddressFree(wxWindow* parent, Workbench& bench, const wxString& address,
                        std::int32_t serial);

// Before command 5 goes out for `device` (the values to send): the request
// names no serial, and every device with the same ninth word of the second
// text takes it. When other devices of the last search have that word, names
// them and asks; a device whose word no other has goes without a question.
// True: go on.
bool ConfirmOnlyThisDevice(wxWindow* parent, Workbench& bench, const DeviceInfo& device);

// After a save that other devices took too (SaveOutcome::SharedWithOtherDevices):
// names every device that took the settings and says that they now share
// them. Nothing was rebooted.
void TellSharedSettings(wxWindow* parent, Workbench& bench, const SaveResult& saved,
                        const DeviceInfo& sent);

// After the reboot and refresh: tells the user when the device did not come
// back, or came back elsewhere than at `address`.
void ReportWhereTheDeviceIs(wxWindow* parent, Workbench& bench, std::int32_t serial,
                            const wxString& name, const wxString& address, bool dhcp);
