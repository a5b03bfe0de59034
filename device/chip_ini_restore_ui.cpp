// "Restore CHIP.INI ...": the choice of the copy, the progress and the words
// around RestoreChipIniCopy.
#include "device/chip_ini_restore_ui.h"

#include "config/chip_ini_restore.h"
#include "core/device_info.h"
#include "device/save_reboot_ui.h"
#include "ui/device_options_words.h"
#include "ui/error_box.h"

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <vector>

bool RestoreKeptChipIni(wxWindow* page, const DeviceInfo& device,
                        const std::function<void()>& show) {
    const wxString& name = device.name;
    ChipIniProgress progress(page, name);
    const RestoreResult restored = RestoreChipIniCopy(
        device,
        [page, &name](const std::vector<ChipIniBackup>& copies) {
            wxArrayString choices;
            for (const ChipIniBackup& copy : copies) {
                // Copies are listed in the order RestoreChipIniCopy passes them, so the index
                // chosen in the dialog is the copy's index in `copies`.
                choices.Add(copy.time.Format("%Y-%m-%d %H:%M:%S"));
            }
            wxSingleChoiceDialog choice(
                page,
                wxString::Format(_("Which copy of CHIP.INI shall be written back to %s?"), name),
                _("Restore CHIP.INI"), choices);
            // Returns -1 when the dialog is cancelled.
            return choice.ShowModal() == wxID_OK ? choice.GetSelection() : -1;
        },
        &progress);
    // Closed before any message box is shown, whatever the outcome.
    progress.Close();
    const wxString message = RestoreMessage(restored, name);
    if (restored.outcome != RestoreOutcome::Restored) {
        // An outcome whose message is empty returns false without a box.
        if (!message.empty()) ShowErrorBox(page, message, _("Varimesh"));
        return false;
    }
    // What the device holds now, for the page and the next save.
    if (DeviceInfo* record = devices.Find(device.serial)) {
        // When no record has this serial, nothing is taken, but `show` still runs and the reboot
        // question is still asked.
        TakeRestoredChipIni(*record, restored.bytes);
    }
    if (show) show();
    // The success message is the question itself, and No is the default button.
    return wxMessageBox(message, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        page) == wxYES;
}
