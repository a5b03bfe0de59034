// "Restore CHIP.INI ...": writes a copy of a device's CHIP.INI kept on this
// computer back to the device.
#pragma once

#include <functional>

class wxWindow;
struct DeviceInfo;

// Asks which kept copy of `device`'s CHIP.INI to write back, writes it under
// the CHIP.INI progress dialog and tells a failure. When the copy was
// written, takes it into the device's record, runs `show` (the page shows
// the record again) and asks whether to reboot the device now: true, yes.
bool RestoreKeptChipIni(wxWindow* page, const DeviceInfo& device,
                        const std::function<void()>& show);
