// The Devices page.
#include "device/page_devices.h"

#include <algorithm>

#include "core/device_info.h"
#include "device/device_list_ctrl.h"
#include "device/device_search.h"
#include "device/search_addresses_dialog.h"
#include "device/device_selector_ui.h"
#include "images/page_background.h"

#include <wx/intl.h>
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>

bool firstRefreshPending = true;

wxBEGIN_EVENT_TABLE(NBpageDevices, wxPanel)
    EVT_BUTTON(wxID_ANY, NBpageDevices::OnPageButton)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, NBpageDevices::OnItemSelected)
wxEND_EVENT_TABLE()

NBpageDevices::NBpageDevices(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageSand());

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    refresh_ = CreateRefreshButton(this, wxDefaultPosition, _("Reload device-list"));
    searchAddresses_ = new wxButton(this, wxID_ANY, _("Search addresses ..."),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    "searchAddressesButton");
    // At least 24 DIP high, taller where the theme's button needs it (GTK's
    // buttons need 26 px at 100 %).
    for (wxButton* button : {refresh_, searchAddresses_}) {
        wxSize size = button->GetBestSize();
        size.x = std::max(size.x, button->GetSize().x);
        size.y = std::max(size.y, FromDIP(24));
        button->SetMinSize(size);
        button->SetSize(size);
    }
    buttons->Add(refresh_, 0, 0, 0);
    searchAddresses_->SetToolTip(_("Addresses and subnets that every search also reaches"));
    buttons->Add(searchAddresses_, 0, wxLEFT, 6);
    sizer->Add(buttons, 0, 0, 0);
    list_ = new DeviceListCtrl(this);
    // The list scrolls itself: its columns' widths must not become the page's
    // minimum, or the page outgrows the notebook at the window's minimum size.
    list_->SetMinSize(FromDIP(wxSize(120, 80)));
    sizer->Add(list_, 1, wxEXPAND, 0);
    nobodyAnswered_ = new wxStaticText(
        this, wxID_ANY,
        _("No device answered the search.\n\nCheck that the network cable is plugged in and "
          "the devices are switched on,\nand that a firewall on this computer lets UDP port "
          "8003 in.\n\nDevices behind a router: add their addresses with \"Search addresses "
          "...\"."),
        wxDefaultPosition, wxDefaultSize, 0, "nobodyAnswered");
    nobodyAnswered_->Hide();
    sizer->Add(nobodyAnswered_, 1, wxEXPAND | wxALL, 12);
    // Not Fit/SetSizeHints: the notebook gives the page its client size,
    // and a minimum from the sizer would make the page larger than that.
    SetSizer(sizer);
    SetAutoLayout(true);

    // The frame is still being built: the Local FTP-server page is settled by
    // the first real fill.
    list_->Fill();
}

wxSize NBpageDevices::GetNeededSize() const {
    int columns = 0;
    for (int column = 0; column < list_->GetColumnCount(); ++column) {
        columns += list_->GetColumnWidth(column);
    }
    // The list's border and its vertical scroll bar, which takes its width
    // from the rows once they outgrow the list.
    columns += list_->GetSize().x - list_->GetClientSize().x +
               wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list_) + FromDIP(4);
    wxSize needed = GetSizer()->GetMinSize();
    needed.x = std::max(needed.x, columns);
    return needed;
}

void NBpageDevices::RefreshDevices() {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    RunRefresh(this, nullptr, [this] { FillDeviceList(); }, [this] { FillDeviceList(); });
}

void NBpageDevices::UpdateView() { FillDeviceList(); }

void NBpageDevices::FillDeviceList() {
    list_->Fill();
    const bool nobody = searchCompleted && devices.IsEmpty();
    if (nobodyAnswered_->IsShown() != nobody) {
        list_->Show(!nobody);
        nobodyAnswered_->Show(nobody);
        Layout();
    }
    TellDeviceListShown(this);
}

void NBpageDevices::OnInternalIdle() {
    wxPanel::OnInternalIdle();
    // Cleared before the search starts: its socket waits bring us back here.
    if (firstRefreshPending) {
        firstRefreshPending = false;
        RefreshDevices();
    }
}

void NBpageDevices::OnPageButton(wxCommandEvent& event) {
    if (event.GetEventObject() == searchAddresses_) {
        EditSearchAddresses(this);
        return;
    }
    if (event.GetEventObject() != refresh_) {
        event.Skip();
        return;
    }
    RefreshDevices();
}

void NBpageDevices::OnItemSelected(wxListEvent& event) {
    if (event.GetEventObject() != list_) {
        event.Skip();
        return;
    }
    const wxString text = list_->GetItemText(event.GetIndex(), DeviceListCtrl::kColumnSerial);
    std::int32_t serial = 0;
    if (!ParseSerial(text, &serial)) return;
    if (devices.Find(serial) != nullptr) selectedSerial = serial;
}
