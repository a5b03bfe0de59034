// The Devices page.
#include "pages/page_devices.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/device_info.h"
#include "core/device_status.h"
#include "device/device_list_ctrl.h"
#include "device/search_addresses_dialog.h"
#include "device/device_selector_ui.h"
#include "device/readdress_ui.h"
#include "images/page_background.h"
#include "search/device_search.h"
#include "ui/device_options_words.h"

#include <wx/intl.h>
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>

wxDEFINE_EVENT(EVT_OPEN_LOG_IN_SETTINGS, wxCommandEvent);

int DevicesRefusingLogIn(DeviceSet& registry) {
    int count = 0;
    for (const DeviceInfo& device : registry) {
        if (FtpServerStatus(device) == DeviceStatus::Failed ||
            (device.connectionTested && device.sessionLogInRefused))
            ++count;
    }
    return count;
}

wxBEGIN_EVENT_TABLE(NBpageDevices, wxPanel)
    EVT_BUTTON(wxID_ANY, NBpageDevices::OnPageButton)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, NBpageDevices::OnItemSelected)
    EVT_LIST_ITEM_RIGHT_CLICK(wxID_ANY, NBpageDevices::OnItemRightClick)
    EVT_MENU(NBpageDevices::kMoveIntoMyNetworkId, NBpageDevices::OnDeviceMenu)
wxEND_EVENT_TABLE()

NBpageDevices::NBpageDevices(wxWindow* notebook, Workbench& bench)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      bench_(bench) {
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
    logInRow_ = new wxBoxSizer(wxHORIZONTAL);
    logInRefused_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, 0, "logInRefused");
    logInRow_->Add(logInRefused_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    logInSettings_ = new wxButton(this, wxID_ANY, _("&Log-in settings ..."), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "logInSettingsButton");
    logInSettings_->SetToolTip(_("The devices' FTP and shell user names and passwords"));
    logInRow_->Add(logInSettings_, 0, wxALIGN_CENTER_VERTICAL, 0);
    Bind(wxEVT_SIZE, &NBpageDevices::OnSize, this);
    sizer->Add(logInRow_, 0, wxEXPAND | wxALL, 4);
    sizer->Hide(logInRow_);
    // The list's note column may be scrolled out of sight: the reason for the
    // grey rows and the way out are said here too.
    outsideNotice_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, 0, "outsideNotice");
    outsideNotice_->Hide();
    sizer->Add(outsideNotice_, 0, wxEXPAND | wxALL, 6);
    // Not Fit/SetSizeHints: the notebook gives the page its client size,
    // and a minimum from the sizer would make the page larger than that.
    SetSizer(sizer);
    SetAutoLayout(true);

    // The menu key and Shift+F10 open the selected row's menu: the right
    // click is not the only way there.
    list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        if (event.GetPosition() != wxDefaultPosition) {
            event.Skip();  // a click: the row's right-click event follows
            return;
        }
        const long row = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        std::int32_t serial = 0;
        if (row < 0 || !ParseSerial(list_->GetItemText(row, DeviceListCtrl::kColumnSerial),
                                    &serial))
            return;
        menuSerial_ = serial;
        std::unique_ptr<wxMenu> menu(CreateDeviceMenu(serial));
        wxRect cell;
        list_->GetItemRect(row, cell);
        PopupMenu(menu.get(), ScreenToClient(list_->ClientToScreen(cell.GetBottomLeft())));
    });

    // The frame is still being built: the Local FTP-server page is settled by
    // the first real fill.
    list_->Fill(bench_);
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
    RunRefresh(this, bench_, nullptr, [this] { FillDeviceList(); }, [this] { FillDeviceList(); });
}

void NBpageDevices::UpdateView() { FillDeviceList(); }

namespace {

// At most this many devices are named below the list; the list has them all.
constexpr int kMostNamedOutside = 3;

wxString OutsideNoticeText(DeviceSet& registry) {
    wxString text;
    int outside = 0;
    for (const DeviceInfo& device : registry) {
        if (!device.outsideLocalNetworks) continue;
        if (++outside > kMostNamedOutside) continue;
        if (!text.empty()) text += "\n";
        // TRANSLATORS: a device's name and address, then why it is not reached.
        text += wxString::Format(_("%s (%s): %s"), device.name, device.ipAddress,
                                 OutsideNetworksText(device));
    }
    if (outside == 0) return text;
    if (outside > kMostNamedOutside) {
        text += "\n";
        text += wxString::Format(_("... and %lu more"),
                                 static_cast<unsigned long>(outside - kMostNamedOutside));
    }
    text += "\n";
    text += _("Right-click such a device and choose \"Give it an address in my network "
              "...\".");
    return text;
}

// Devices that answered with one address, named by address, and what to do.
// Command 5 names no serial: every device with the same word in its answer's
// second text takes it, so where the devices of an address share that word
// too, the way out is to give them their addresses one at a time.
wxString SharedAddressNoticeText(DeviceSet& registry) {
    std::map<wxString, std::vector<const DeviceInfo*>> byAddress;
    for (const DeviceInfo& device : registry) {
        if (device.addressSharedWith > 0) byAddress[device.contactAddress].push_back(&device);
    }
    if (byAddress.empty()) return wxString();
    wxString text;
    bool sameCommandWord = false;
    for (const auto& [address, group] : byAddress) {
        wxString serials;
        for (const DeviceInfo* device : group) {
            if (!serials.empty()) serials += ", ";
            serials += device->serialText;
            for (const DeviceInfo* other : group)
                sameCommandWord |= other != device &&
                                   other->extendedField9 == device->extendedField9;
        }
        if (!text.empty()) text += "\n";
        // TRANSLATORS: %lu is at least 2; then the address, then serial numbers.
        text += wxString::Format(_("%lu devices answer at %s (serial numbers %s): they were not "
                                   "tested, since a connection there reaches any one of them."),
                                 static_cast<unsigned long>(group.size()), address, serials);
    }
    text += "\n";
    text += _("Give each its own address: right-click it and choose \"Give it an address in my "
              "network ...\", or set its IP address on Device Options and press \"Save and "
              "reboot\".");
    if (sameCommandWord) {
        text += " ";
        text += _("Some of them also take the same network settings command, which names no "
                  "serial number: connect them one at a time for that.");
    }
    return text;
}

}  // namespace

void NBpageDevices::FillDeviceList() {
    list_->Fill(bench_);
    const bool nobody = bench_.searchCompleted && bench_.devices.IsEmpty();
    wxString notice;
    if (!nobody) {
        notice = SharedAddressNoticeText(bench_.devices);
        const wxString outside = OutsideNoticeText(bench_.devices);
        if (!notice.empty() && !outside.empty()) notice += "\n";
        notice += outside;
    }
    bool changed = false;
    if (nobodyAnswered_->IsShown() != nobody || outsideNoticeText_ != notice) {
        list_->Show(!nobody);
        nobodyAnswered_->Show(nobody);
        outsideNoticeText_ = notice;
        WrapOutsideNotice();
        outsideNotice_->Show(!notice.empty());
        changed = true;
    }
    const int refusing = nobody ? 0 : DevicesRefusingLogIn(bench_.devices);
    if (refusing > 0) {
        logInText_ =
            wxString::Format(wxPLURAL("%d device refused the log-in. The devices' user names and "
                                      "passwords are set in File > Settings.",
                                      "%d devices refused the log-in. The devices' user names "
                                      "and passwords are set in File > Settings.",
                                      refusing),
                             refusing);
    }
    if (GetSizer()->IsShown(logInRow_) != (refusing > 0)) {
        GetSizer()->Show(logInRow_, refusing > 0);
        changed = true;
    }
    if (refusing > 0) WrapLogInText();
    if (changed || refusing > 0) Layout();
    TellDeviceListShown(this);
}

void NBpageDevices::WrapLogInText() {
    // Wrapped beside the button at the page's width: a longer language or a
    // larger font would otherwise cut the sentence off.
    const int width = GetClientSize().x - logInSettings_->GetSize().x - FromDIP(6 + 2 * 4);
    logInRefused_->SetLabel(logInText_);
    if (width > 0) logInRefused_->Wrap(width);
}

void NBpageDevices::OnSize(wxSizeEvent& event) {
    event.Skip();  // the sizer lays the page out after the texts are wrapped
    if (outsideNotice_->IsShown()) WrapOutsideNotice();
    if (GetSizer() != nullptr && GetSizer()->IsShown(logInRow_)) WrapLogInText();
}

void NBpageDevices::OnInternalIdle() {
    wxPanel::OnInternalIdle();
    // Cleared before the search starts: its socket waits bring us back here.
    if (bench_.firstRefreshPending) {
        bench_.firstRefreshPending = false;
        RefreshDevices();
    }
}

void NBpageDevices::OnPageButton(wxCommandEvent& event) {
    if (event.GetEventObject() == logInSettings_) {
        wxCommandEvent open(EVT_OPEN_LOG_IN_SETTINGS, GetId());
        open.SetEventObject(this);
        ProcessWindowEvent(open);
        return;
    }
    if (event.GetEventObject() == searchAddresses_) {
        EditSearchAddresses(this, bench_);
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
    if (bench_.devices.Find(serial) != nullptr) bench_.selectedSerial = serial;
}

wxMenu* NBpageDevices::CreateDeviceMenu(std::int32_t serial) const {
    auto* menu = new wxMenu;
    menu->Append(kMoveIntoMyNetworkId, _("Give it an address in my network ..."));
    const DeviceInfo* device = bench_.devices.Find(serial);
    // Only a device outside every subnet of this computer, or one that
    // shares its address with others, needs it; the others are moved with
    // Save and reboot on Device Options.
    menu->Enable(kMoveIntoMyNetworkId, device != nullptr && (device->outsideLocalNetworks ||
                                                             device->addressSharedWith > 0));
    return menu;
}

void NBpageDevices::OnItemRightClick(wxListEvent& event) {
    if (event.GetEventObject() != list_) {
        event.Skip();
        return;
    }
    const wxString text = list_->GetItemText(event.GetIndex(), DeviceListCtrl::kColumnSerial);
    std::int32_t serial = 0;
    if (!ParseSerial(text, &serial) || bench_.devices.Find(serial) == nullptr) return;
    list_->SetItemState(event.GetIndex(), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    menuSerial_ = serial;
    std::unique_ptr<wxMenu> menu(CreateDeviceMenu(serial));
    PopupMenu(menu.get());
}

void NBpageDevices::WrapOutsideNotice() {
    constexpr int kMarginsDip = 12;  // the notice's border on both sides
    outsideNotice_->SetLabelText(outsideNoticeText_);
    const int width = GetClientSize().x - FromDIP(kMarginsDip);
    if (width > 0) outsideNotice_->Wrap(width);
}

void NBpageDevices::OnDeviceMenu(wxCommandEvent&) { MoveIntoMyNetwork(menuSerial_); }

void NBpageDevices::MoveIntoMyNetwork(std::int32_t serial) {
    const GatedOperation operation(gate_);
    if (!operation.Entered() || bench_.devices.Find(serial) == nullptr) return;
    GiveAddressInMyNetwork(this, bench_, serial, [this](wxGenericProgressDialog* wait) {
        RunRefresh(this, bench_, wait, [this] { FillDeviceList(); }, [this] { FillDeviceList(); });
    });
    FillDeviceList();
}
