// Help > Save diagnostics ...: asks where, writes the zip, shows its path.
#pragma once

class DeviceSet;
class wxWindow;

void SaveDiagnostics(wxWindow* parent, DeviceSet& registry);
