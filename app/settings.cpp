// Settings file access.
#include "app/settings.h"

#include "app/version.h"
#include "core/device_info.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>

namespace Settings {
namespace {

// Reads the key into value, keeping value (the caller's current setting) when the read fails; a
// missing key is written with that value instead, so the file gains it.
void LoadCredential(wxConfigBase& config, const wxString& key, wxString& value) {
    if (config.Exists(key)) {
        value = config.Read(key, value);
    } else {
        config.Write(key, value);
    }
}

}  // namespace

wxFileConfig* Open() {
    auto* config = new wxFileConfig(VARIMESH_APP_NAME, wxEmptyString, wxEmptyString,
                                    wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                    wxConvAuto());
    // The file holds the device passwords: readable by its owner only.
    config->SetUmask(0077);
    // Installed globally so that later wxConfigBase::Get calls find this object.
    wxConfigBase::Set(config);
    return config;
}

wxString Language(wxConfigBase& config) {
    // An absent key yields the empty string.
    return config.Read("/Language", wxEmptyString);
}

void SetLanguage(wxConfigBase& config, const wxString& value) {
    config.Write("/Language", value);
    // Written to disk at once, not only when the object is destroyed.
    config.Flush(false);
}

void LoadDeviceCredentials(wxConfigBase& config) {
    LoadCredential(config, "/Device/FtpUser", ftpUser);
    LoadCredential(config, "/Device/FtpPassword", ftpPassword);
    LoadCredential(config, "/Device/SessionUser", sessionUser);
    LoadCredential(config, "/Device/SessionPassword", sessionPassword);
    // One flush after all four keys, so that any defaults written above reach the file.
    config.Flush(false);
}

}  // namespace Settings
