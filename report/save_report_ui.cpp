// Saving the service report from the window.
#include "report/save_report_ui.h"

#include "report/service_report.h"
#include "ui/error_box.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// Index of the CSV entry in the file dialog's types (HTML is 0).
constexpr int kCsvFilter = 1;

}  // namespace

void SaveServiceReport(wxWindow* parent) {
    const wxString defaultName =
        wxString::Format("varimesh-report-%s.html", wxDateTime::Now().Format("%Y%m%d-%H%M"));
    wxFileDialog dialog(parent, _("Save report"), wxEmptyString, defaultName,
                        _("Web page (*.html)|*.html|Spreadsheet (*.csv)|*.csv"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;

    wxFileName path(dialog.GetPath());
    const bool csv = dialog.GetFilterIndex() == kCsvFilter ||
                     path.GetExt().IsSameAs("csv", false);
    // The type chosen in the dialog decides when the name has no extension.
    if (path.GetExt().empty()) path.SetExt(csv ? "csv" : "html");

    wxBusyCursor busy;
    const std::vector<DeviceInfo> list = RegistrySnapshot();
    const std::string bytes = csv ? BuildReportCsv(list) : BuildReportHtml(list, MakeReportHeader());
    if (WriteReportFile(path.GetFullPath(), bytes) != ReportWriteResult::Written) {
        ShowErrorBox(parent,
                     wxString::Format(_("The report could not be written to %s.\nChoose "
                                        "another folder or free some space, and save it again."),
                                      path.GetFullPath()),
                     _("Varimesh"));
    }
}
