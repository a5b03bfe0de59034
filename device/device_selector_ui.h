// The device selector and Refresh button that the pages share, the refresh
// procedure they all run, and the event they send after showing the devices.
#pragma once

#include "core/progress.h"
#include "core/workbench.h"
#include "search/device_search.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/progdlg.h>

#include <cstdint>
#include <functional>

// A read-only, sorted combo box of the registry's devices at `position`.
wxComboBox* CreateDeviceSelector(wxWindow* page, const wxPoint& position);
// The page's Refresh button (74 x 24) with the given (translated) tool tip.
wxButton* CreateRefreshButton(wxWindow* page, const wxPoint& position,
                              const wxString& toolTip);

// The selector's entry of a device: "name (ip)", and for a device that
// shares its address with others a warning that it was not tested and what
// to do.
wxString DeviceSelectorEntry(const DeviceInfo& device);

// Rebuilds the selector from the registry: one entry (above) per device
// with its serial as client data; shows the current device's entry, else the
// first record's; disabled when empty. Returns the serial of the entry shown
// (0 when none). Does not change bench.selectedSerial.
std::int32_t FillDeviceSelector(wxComboBox* selector, Workbench& bench);

// Reads the selector's choice into bench.selectedSerial (0 when nothing is
// chosen).
void ReadDeviceSelection(wxComboBox* selector, Workbench& bench);

// A page has rebuilt its device list or selector from the registry. The event
// travels up the window chain; the main window shows the Local FTP-server
// page exactly while a local FTP server is known. The pages know no frame.
wxDECLARE_EVENT(EVT_DEVICE_LIST_SHOWN, wxCommandEvent);
// Sends EVT_DEVICE_LIST_SHOWN from `page` and has it handled before returning.
void TellDeviceListShown(wxWindow* page);

// Search, first update, connection test (with the log-ins of `bench`), second
// update, "Done." - under the busy cursor and an application-modal progress
// dialog with a Cancel button.
// A dialog handed in is used as it is and left open; otherwise one is
// created and destroyed. Cancel stops the connection test within a second:
// devices tested by then keep their results, the others stay untested. A
// Cancel during the search lets the search finish and skips the test.
// A failed search ends with an error box that says what to do. Returns the
// search's result.
SearchResult RunRefresh(wxWindow* page, Workbench& bench,
                        wxGenericProgressDialog* progress,
                        const std::function<void()>& afterSearch,
                        const std::function<void()>& afterTest);

// What the user reads when a search failed (translated); empty for success.
wxString SearchFailureMessage(SearchResult searchResult);

// Follows the message of an operation that failed because the device stopped
// answering in the middle of it (a result's TimedOut): what the user can do.
wxString StoppedAnsweringAdvice();

// Moves a progress dialog: from protocol code, which hands over numbers that
// get their words here, and from the pages' own steps around it (Update).
class ProgressDialogSink : public ProgressSink {
public:
    // `observer` (Workbench::progressObserver) sees every step the dialog
    // shows.
    ProgressDialogSink(wxGenericProgressDialog& dialog, const ProgressObserver& observer)
        : dialog_(dialog), observer_(observer) {}
    // Moves the bar to value and shows message (already translated).
    void Update(int value, const wxString& message);
    void DevicesTested(int value, unsigned tested, unsigned count) override;
    bool CancelRequested() override;

private:
    wxGenericProgressDialog& dialog_;
    const ProgressObserver& observer_;
};

