// Saving the diagnostics from the window.
#include "report/save_diagnostics_ui.h"

#include "report/diagnostics.h"
#include "settings/settings.h"
#include "ui/error_box.h"

#include <wx/datetime.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

void SaveDiagnostics(wxWindow* parent, DeviceSet& registry) {
    // The default name holds the local date and minute, so saves on different days do not clash.
    const wxString defaultName = wxString::Format("varimesh-diagnostics-%s.zip",
                                                  wxDateTime::Now().Format("%Y%m%d-%H%M"));
    wxFileDialog dialog(parent, _("Save diagnostics"), wxEmptyString, defaultName,
                        _("Zip archive (*.zip)|*.zip"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // A cancelled dialog writes nothing and says nothing.
    if (dialog.ShowModal() != wxID_OK) return;
    wxFileName path(dialog.GetPath());
    // Only a name with no extension gets ".zip"; one the user typed is kept.
    if (path.GetExt().empty()) path.SetExt("zip");

    ReportWriteResult result;
    {
        // The busy cursor covers only the write, and is gone before either message box.
        wxBusyCursor busy;
        // The settings file is read at this moment, so the zip holds the settings as they are now.
        result = WriteDiagnostics(path.GetFullPath(), Settings::SettingsFilePath(), registry);
    }
    // Any result but Written gets the same message, whichever step failed.
    if (result != ReportWriteResult::Written) {
        ShowErrorBox(parent,
                     wxString::Format(_("The diagnostics could not be written to %s.\nChoose "
                                        "another folder or free some space, and save them "
                                        "again."),
                                      path.GetFullPath()),
                     _("Varimesh"));
        return;
    }
    // Success is confirmed with the full path, so the user knows which file to send.
    wxMessageBox(wxString::Format(_("The diagnostics were saved to\n%s\n\nSend this file to "
                                    "support. It holds the session log, the settings without "
                                    "passwords, the last test results and this computer's "
                                    "network settings."),
                                  path.GetFullPath()),
                 _("Save diagnostics"), wxOK | wxICON_INFORMATION, parent);
}
