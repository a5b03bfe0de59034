// The program's settings file: one typed accessor per key.
#pragma once

#include <wx/confbase.h>
#include <wx/string.h>

class wxFileConfig;

namespace Settings {

// Creates the settings file object (owner-only permissions on save) and
// installs it as the global configuration.
wxFileConfig* Open();

// "Language": "0" system default, "1" German, "2" French, "3" English; empty
// when the user has never chosen.
wxString Language(wxConfigBase& config);
void SetLanguage(wxConfigBase& config, const wxString& value);

// Device log-in credentials. They live in the settings file (group "Device")
// so a site with changed device passwords can adapt them; missing keys are
// written with the factory values so they are easy to find.
void LoadDeviceCredentials(wxConfigBase& config);

}  // namespace Settings
