// Saving the service report from the window.
#include "report/save_report_ui.h"

#include "report/service_report.h"
#include "settings/settings.h"
#include "ui/error_box.h"

#include <wx/confbase.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

// The file dialog's types, in the order of its list.
enum ReportType { kHtml = 0, kCsv = 1, kJson = 2 };

// The extension decides; without one, the type chosen in the dialog does.
ReportType TypeOf(const wxFileName& path, int filterIndex) {
    if (path.GetExt().IsSameAs("csv", false)) return kCsv;
    if (path.GetExt().IsSameAs("json", false)) return kJson;
    if (path.GetExt().IsSameAs("html", false) || path.GetExt().IsSameAs("htm", false)) return kHtml;
    // A known extension wins over the dialog: "report.csv" with the HTML filter is CSV; "report"
    // or "report.txt" with filter 2 is JSON; an unknown index gives HTML.
    return filterIndex == kCsv || filterIndex == kJson ? static_cast<ReportType>(filterIndex) : kHtml;
}

// The separator the settings choose, or the language's own.
char CsvSeparator() {
    // Get(false) makes no config when none is set; then CsvSeparatorFor decides with no language
    // given.
    wxConfigBase* config = wxConfigBase::Get(false);
    return config != nullptr ? Settings::EffectiveCsvSeparator(*config)
                             : Settings::CsvSeparatorFor(wxEmptyString, wxEmptyString);
}

}  // namespace

void SaveServiceReport(wxWindow* parent, DeviceSet& registry) {
    const wxString defaultName =
        wxString::Format("varimesh-report-%s.html", wxDateTime::Now().Format("%Y%m%d-%H%M"));
    wxFileDialog dialog(parent, _("Save report"), wxEmptyString, defaultName,
                        _("Web page (*.html)|*.html|Spreadsheet (*.csv)|*.csv|"
                          "Data for other programs (*.json)|*.json"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;

    wxFileName path(dialog.GetPath());
    const ReportType type = TypeOf(path, dialog.GetFilterIndex());
    // An extension is added only when none was typed, e.g. "report" with the CSV filter becomes
    // "report.csv".
    if (path.GetExt().empty()) path.SetExt(type == kCsv ? "csv" : type == kJson ? "json" : "html");

    wxBusyCursor busy;
    // The report is built from one copy of the registry, taken at this moment.
    const std::vector<DeviceInfo> list = RegistrySnapshot(registry);
    std::string bytes;
    switch (type) {
    // The window's CSV has translated headings and always counts the devices as tested; JSON and
    // HTML use the functions' own defaults.
    case kCsv: bytes = BuildReportCsv(list, true, false, CsvSeparator()); break;
    case kJson: bytes = BuildReportJson(list, MakeReportHeader()); break;
    case kHtml: bytes = BuildReportHtml(list, MakeReportHeader()); break;
    }
    // Only a failure is reported; a successful save shows nothing.
    if (WriteReportFile(path.GetFullPath(), bytes) != ReportWriteResult::Written) {
        ShowErrorBox(parent,
                     wxString::Format(_("The report could not be written to %s.\nChoose "
                                        "another folder or free some space, and save it again."),
                                      path.GetFullPath()),
                     _("Varimesh"));
    }
}
