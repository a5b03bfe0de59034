// "Give it an address in my network ...": moves a device that answered from
// outside this computer's networks, or with an address other devices answered
// with too, to an address of its own in the subnet of one of this computer's
// adapters, from the Devices page's context menu and the Device Options page.
#pragma once

#include "device/reboot_wait_ui.h"
#include "device/save_reboot_ui.h"

#include <cstdint>

class wxWindow;

// Asks which adapter (when there are several), proposes a free address in its
// subnet, lets the user edit it, sends it with the adapter's netmask and
// gateway by the save's safe re-addressing (command 5 to the device's serial
// number, by broadcast; CHIP.INI only when the device's file was read), then
// reboots the device at the new address, waits and runs `refresh`. Tells
// every failure. The device becomes the current one.
void GiveAddressInMyNetwork(wxWindow* page, Workbench& bench, std::int32_t serial,
                            const RefreshInDialog& refresh);
