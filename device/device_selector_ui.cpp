// Device selector and refresh procedure shared by the pages.
#include "device/device_selector_ui.h"

#include "core/device_info.h"
#include "core/network_operation.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "ui/background_work.h"
#include "ui/error_box.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>


wxDEFINE_EVENT(EVT_DEVICE_LIST_SHOWN, wxCommandEvent);

void TellDeviceListShown(wxWindow* page) {
    wxCommandEvent event(EVT_DEVICE_LIST_SHOWN);
    event.SetEventObject(page);
    page->ProcessWindowEvent(event);
}

namespace {

constexpr int kSelectorWidth = 319;
// The pages' rows were drawn for a combo box this tall. GTK's is taller: the
// selector keeps the drawn bottom line and grows upwards into the empty top of
// its frame, so the frames and captions below it stay clear of it ...
constexpr int kDrawnSelectorHeight = 21;
// ... but never above this line, the foot of the caption of the frame around it.
constexpr int kHighestSelectorTop = 18;
constexpr int kRefreshMaximum = 100;

void Step(wxGenericProgressDialog& dialog, const ProgressObserver& observer, int value,
          const wxString& message) {
    dialog.Update(value, message);
    if (observer) observer(value, message);
}

}  // namespace

void ProgressDialogSink::Update(int value, const wxString& message) {
    Step(dialog_, observer_, value, message);
}

void ProgressDialogSink::DevicesTested(int value, unsigned tested, unsigned count) {
    Update(value, wxString::Format(_("Testing connections ... (%u of %u)"), tested, count));
}

// The connection test's pool and the reboot's wait ask this between their
// slices: the window's side of their waiting.
bool ProgressDialogSink::CancelRequested() { return DialogCancelRequested(dialog_); }

wxComboBox* CreateDeviceSelector(wxWindow* page, const wxPoint& position) {
    auto* selector = new wxComboBox(page, wxID_ANY, wxEmptyString, position,
                                    wxSize(kSelectorWidth, -1), 0, nullptr,
                                    wxCB_READONLY | wxCB_SORT, wxDefaultValidator,
                                    "comboBox");
    const int taller = selector->GetSize().y - kDrawnSelectorHeight;
    if (taller > 0) {
        selector->Move(position.x, std::max(kHighestSelectorTop, position.y - taller));
    }
    selector->SetToolTip(_("Available Varimesh-devices"));
    return selector;
}

wxButton* CreateRefreshButton(wxWindow* page, const wxPoint& position,
                              const wxString& toolTip) {
    auto* button = new wxButton(page, wxID_ANY, _("Refresh"), position, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
    // 74 x 24 at 100 %, wider where the word needs it ("Aktualisieren" in
    // a larger font), and never lower than the toolkit's smallest button.
    wxSize size = page->FromDIP(wxSize(74, 24));
    size.IncTo(button->GetBestSize());
    button->SetInitialSize(size);
    button->SetToolTip(toolTip);
    return button;
}

wxString DeviceSelectorEntry(const DeviceInfo& device) {
    const wxString text = device.name + " (" + device.ipAddress + ")";
    if (device.addressSharedWith == 0) return text;
    // Where a page shows the device: what it would do over TCP would reach
    // any one of the devices at that address, and the test did not try.
    // TRANSLATORS: after "name (address)" in the pages' device selector.
    return text + " " + _("- address shared, not tested: give it its own on the Devices page");
}

std::int32_t FillDeviceSelector(wxComboBox* selector, Workbench& bench) {
    selector->Clear();
    wxString shown;
    std::int32_t shownSerial = 0;
    for (const DeviceInfo& device : bench.devices) {
        const wxString text = DeviceSelectorEntry(device);
        // The sorted control decides where the entry goes; attach the serial
        // to the position it reports.
        const int index = selector->Append(text);
        selector->SetClientData(index, reinterpret_cast<void*>(
                                           static_cast<std::intptr_t>(device.serial)));
        if (shown.empty() || device.serial == bench.selectedSerial) {
            shown = text;
            shownSerial = device.serial;
        }
    }
    if (!shown.empty()) {
        selector->SetValue(shown);
        selector->Enable(true);
    } else {
        selector->Enable(false);
    }
    return shownSerial;
}

void ReadDeviceSelection(wxComboBox* selector, Workbench& bench) {
    const int index = selector->GetSelection();
    bench.selectedSerial = index == wxNOT_FOUND
                         ? 0
                         : static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(
                               selector->GetClientData(index)));
}

wxString SearchFailureMessage(SearchResult searchResult) {
    switch (searchResult) {
    case SearchResult::Done:
        return wxEmptyString;
    case SearchResult::BindFailed:
        return _("The device search cannot use UDP port 8003: another program holds it "
                 "(perhaps a second Varimesh).\nClose that program and press Refresh again.");
    case SearchResult::NoAdapter:
        return _("The device search found no network adapter to send on.\nConnect the "
                 "network cable or switch the adapter on, make sure it has an IPv4 address, "
                 "and press Refresh again.");
    case SearchResult::SendFailed:
        return _("The search request could not be sent on any network adapter.\nCheck this "
                 "computer's network settings (adapter, IPv4 address, firewall) and press "
                 "Refresh again.");
    case SearchResult::NoSocket:
    case SearchResult::NoNonBlockingMode:
    case SearchResult::ReceiveFailed:
        break;
    }
    // The system refused the search a socket or its answers: nothing the
    // user can tell apart, and a number would say nothing to them.
    return _("The device search could not use this computer's network connection.\nPress "
             "Refresh again; if it keeps failing, restart the computer's network connection.");
}

wxString StoppedAnsweringAdvice() {
    return _("The device stopped answering. Make sure it is switched on and connected to the "
             "network, then try again.");
}

SearchResult RunRefresh(wxWindow* page, Workbench& bench,
                        wxGenericProgressDialog* progress,
                        const std::function<void()>& afterSearch,
                        const std::function<void()>& afterTest) {
    const NetworkOperation operation;  // closing the window waits for it
    SearchResult searchResult = SearchResult::Done;
    {
        wxBusyCursor busy;
        std::unique_ptr<wxGenericProgressDialog> own;
        if (progress == nullptr) {
            // The library's own dialog, not Windows' native one: that one
            // runs in a GUI thread of its own, and the first refresh at
            // start-up, with nobody at the keyboard, could stand still for
            // good with it: its destructor waited for a thread that had
            // already ended (it only looks again after a queued message),
            // and its thread and this one could lock each other up in the
            // display connection under Wine.
            own = std::make_unique<wxGenericProgressDialog>(
                "Varimesh", "Searching devices ...", kRefreshMaximum, page,
                wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
            progress = own.get();
        }
        Step(*progress, bench.progressObserver, 10, _("Searching devices ..."));
        // The search always runs to its end (about a second), even after a
        // Cancel: the list then shows who is there, untested, instead of what
        // an earlier refresh found.
        searchResult = SearchDevices(bench);
        if (afterSearch) afterSearch();
        ProgressDialogSink sink(*progress, bench.progressObserver);
        if (!sink.CancelRequested()) {
            Step(*progress, bench.progressObserver, 20, _("Testing connections ..."));
            TestAllDevices(bench.devices, bench.logIns, 0, &sink);
        }
        if (afterTest) afterTest();
        Step(*progress, bench.progressObserver, kRefreshMaximum, _("Done."));
    }
    // Once our dialog and the busy cursor are gone, so the box is in front
    // and takes the pointer.
    if (searchResult != SearchResult::Done)
        ShowErrorBox(page, SearchFailureMessage(searchResult), "Varimesh");
    return searchResult;
}
