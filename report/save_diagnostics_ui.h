// Help > Save diagnostics ...: asks where, writes the zip, shows its path.
#pragma once

class wxWindow;

void SaveDiagnostics(wxWindow* parent);
