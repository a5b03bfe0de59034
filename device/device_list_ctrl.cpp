// Device list control of the Devices page.
#include "device/device_list_ctrl.h"

#include "images/page_background.h"
#include "images/status_images.h"
#include "ui/device_options_words.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/settings.h>
#if wxUSE_ACCESSIBILITY
#include <wx/access.h>
#endif

#include <algorithm>

namespace {

struct ColumnInfo {
    const char* heading;
    bool translated;  // the address headings read the same in every language
    // The width at 100 % scaling: the least a column gets, so the list keeps
    // its look where its content is narrower.
    int widthDip;
    // What the column's symbol is about, for its words; null for a column
    // of text.
    const char* subject;
};

const ColumnInfo kColumns[DeviceListCtrl::kColumnCount] = {
    {wxTRANSLATE("SNr"), true, 70, wxTRANSLATE("FTP server")},
    {"Name", false, 110, nullptr},
    {"IP", false, 100, nullptr},
    {"Netmask", false, 100, nullptr},
    {"Gateway", false, 100, nullptr},
    {wxTRANSLATE("DHCP"), true, 45, wxTRANSLATE("DHCP")},
    {wxTRANSLATE("SD"), true, 35, wxTRANSLATE("SD card")},
    {wxTRANSLATE("USB"), true, 35, wxTRANSLATE("USB storage")},
    {wxTRANSLATE("FTP"), true, 35, wxTRANSLATE("FTP client test")},
    // Why a row shows grey when the device is outside this computer's
    // networks or shares its address with others; written out, not only in
    // a tip, so nobody has to hover.
    {wxTRANSLATE("Note"), true, 60, nullptr},
};

// Room around a heading and a value beyond their text, at 100 %: the
// library's list draws a heading 8 pixels in and clips it 2 pixels before the
// column's end; it clips a cell 8 pixels before its end and starts the text 5
// after the symbol. Windows' own list needs a little more: a cell's text
// keeps about 6 pixels on either side there.
constexpr int kHeadingMarginDip = 16;
#ifdef __WXMSW__
constexpr int kValueMarginDip = 12;
#else
constexpr int kValueMarginDip = 10;
#endif
constexpr int kSymbolMarginDip = 5;

int SymbolFor(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Working: return kSymbolWorking;
    case DeviceStatus::Absent: return kSymbolAbsent;
    // Grey as well: a device not tested shows no colour of a result.
    case DeviceStatus::NotTested:
    case DeviceStatus::SharedAddress: return kSymbolAbsent;
    case DeviceStatus::Failed: return kSymbolFailed;
    case DeviceStatus::On: return kSymbolOn;
    case DeviceStatus::None: break;
    }
    return -1;
}

// The words of a status, per column: the same as the service report's, so
// the list and the report say the same.
const char* StatusWord(int column, DeviceStatus status) {
    switch (status) {
    case DeviceStatus::NotTested:
    case DeviceStatus::SharedAddress: return wxTRANSLATE("not tested");
    case DeviceStatus::On: return wxTRANSLATE("on");
    case DeviceStatus::None: return wxTRANSLATE("off");
    default: break;
    }
    const bool working = status == DeviceStatus::Working;
    const bool absent = status == DeviceStatus::Absent;
    switch (column) {
    case DeviceListCtrl::kColumnSerial:
        return working ? wxTRANSLATE("working")
                       : absent ? wxTRANSLATE("not reachable") : wxTRANSLATE("log-in refused");
    case DeviceListCtrl::kColumnSd:
    case DeviceListCtrl::kColumnUsb:
        return working ? wxTRANSLATE("present")
                       : absent ? wxTRANSLATE("not present") : wxTRANSLATE("not checked");
    case DeviceListCtrl::kColumnFtp:
        return working ? wxTRANSLATE("passed")
                       : absent ? wxTRANSLATE("no result") : wxTRANSLATE("failed");
    default: return "";
    }
}

// Light amber: a warning that still lets the grey symbols show.
wxColour SharedAddressRowColour() { return wxColour(255, 226, 160); }

wxString Heading(int column) {
    const ColumnInfo& info = kColumns[column];
    return info.translated ? wxGetTranslation(info.heading) : wxString(info.heading);
}

#if wxUSE_ACCESSIBILITY
// Windows' screen readers read a row of the list by its cells' texts, and
// the symbol cells have none: each row is named with its words instead. All
// else (roles, states, places, selection) stays the system list's own.
class DeviceListAccessible : public wxAccessible {
public:
    explicit DeviceListAccessible(DeviceListCtrl* list) : wxAccessible(list), list_(list) {}

    wxAccStatus GetName(int childId, wxString* name) override {
        if (childId <= 0 || childId > list_->GetItemCount()) return wxACC_NOT_IMPLEMENTED;
        *name = list_->RowText(childId - 1);
        return wxACC_OK;
    }

private:
    DeviceListCtrl* list_;
};
#endif

}  // namespace

DeviceListCtrl::DeviceListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxLC_ALIGN_LEFT,
                 wxDefaultValidator, "listCtrl") {
    // The system's font: the columns are measured, not sized for 8 points.
    SetBackgroundColour(PageSand());

    wxVector<wxBitmapBundle> symbols;
    for (int i = 0; i < kSymbolCount; ++i) {
        symbols.push_back(StatusSymbolBundle(static_cast<StatusSymbol>(i)));
    }
    SetSmallImages(symbols);  // drawn for the window's scale

    for (int column = 0; column < kColumnCount; ++column) {
        InsertColumn(column, Heading(column), wxLIST_FORMAT_LEFT,
                     FromDIP(kColumns[column].widthDip));
    }
    SizeColumnsToContent();

    RowArea()->Bind(wxEVT_MOTION, &DeviceListCtrl::OnRowAreaMotion, this);
    RowArea()->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        tipRow_ = -1;
        tipColumn_ = -1;
        event.Skip();
    });
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        SizeColumnsToContent();
        event.Skip();
    });
#if wxUSE_ACCESSIBILITY
    SetAccessible(new DeviceListAccessible(this));
#endif
}

wxWindow* DeviceListCtrl::RowArea() {
#ifdef __WXMSW__
    return this;
#else
    // The library draws this list itself, in an inner window below the
    // heading: the mouse moves over that one. Its class is the library's
    // own, so it is found among the children by its address.
    for (wxWindow* child : GetChildren()) {
        if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin)) return child;
    }
    return this;
#endif
}

int DeviceListCtrl::RowImage(const DeviceInfo& device) { return SymbolFor(FtpServerStatus(device)); }

int DeviceListCtrl::DhcpImage(const DeviceInfo& device) { return SymbolFor(DhcpStatus(device)); }

int DeviceListCtrl::SdImage(const DeviceInfo& device) { return SymbolFor(SdCardStatus(device)); }

int DeviceListCtrl::UsbImage(const DeviceInfo& device) { return SymbolFor(UsbStorageStatus(device)); }

int DeviceListCtrl::FtpImage(const DeviceInfo& device) { return SymbolFor(FtpClientStatus(device)); }

void DeviceListCtrl::Fill(Workbench& bench) {
    DeleteAllItems();
    rowStatus_.clear();
    tipRow_ = -1;
    tipColumn_ = -1;
    long row = 0;
    for (const DeviceInfo& device : bench.devices) {
        std::array<DeviceStatus, kColumnCount> status;
        status.fill(DeviceStatus::None);
        status[kColumnSerial] = FtpServerStatus(device);
        status[kColumnDhcp] = DhcpStatus(device);
        status[kColumnSd] = SdCardStatus(device);
        status[kColumnUsb] = UsbStorageStatus(device);
        status[kColumnFtp] = FtpClientStatus(device);
        rowStatus_.push_back(status);

        InsertItem(row, device.serialText, RowImage(device));
        SetItemData(row, row);
        SetItem(row, kColumnName, device.name);
        SetItem(row, kColumnIp, device.ipAddress);
        SetItem(row, kColumnNetmask, device.netmask);
        SetItem(row, kColumnGateway, device.gateway);
        SetItem(row, kColumnDhcp, wxEmptyString, DhcpImage(device));
        SetItem(row, kColumnSd, wxEmptyString, SdImage(device));
        SetItem(row, kColumnUsb, wxEmptyString, UsbImage(device));
        SetItem(row, kColumnFtp, wxEmptyString, FtpImage(device));
        SetItem(row, kColumnNote, NetworkNoteText(device));
        // The rows of devices that share one address stand out: their
        // settings must change before anything else can be done with them.
        if (device.addressSharedWith > 0) SetItemBackgroundColour(row, SharedAddressRowColour());
        if (device.serial == bench.selectedSerial) {
            SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        ++row;
    }
    SizeColumnsToContent();
}

wxString DeviceListCtrl::StatusText(long row, int column) const {
    // The note may be wider than its column shows.
    if (column == kColumnNote && row >= 0 && row < GetItemCount())
        return GetItemText(row, column);
    if (row < 0 || row >= static_cast<long>(rowStatus_.size()) || column < 0 ||
        column >= kColumnCount || kColumns[column].subject == nullptr) {
        return wxString();
    }
    const DeviceStatus status = rowStatus_[row][column];
    // TRANSLATORS: a symbol of the device list in words, e.g. "SD card: present".
    return wxString::Format(_("%s: %s"), wxGetTranslation(kColumns[column].subject),
                            wxGetTranslation(StatusWord(column, status)));
}

wxString DeviceListCtrl::RowText(long row) const {
    wxString text;
    for (int column = 0; column < kColumnCount; ++column) {
        wxString cell = GetItemText(row, column);
        if (kColumns[column].subject != nullptr) {
            if (!cell.empty()) cell += ", ";
            cell += StatusText(row, column);
        } else if (!cell.empty()) {
            cell = Heading(column) + " " + cell;
        }
        if (cell.empty()) continue;
        if (!text.empty()) text += "; ";
        text += cell;
    }
    return text;
}

int DeviceListCtrl::ContentWidth(int column) const {
    wxClientDC dc(const_cast<DeviceListCtrl*>(this));
    dc.SetFont(GetFont());
    int width = dc.GetTextExtent(Heading(column)).x + FromDIP(kHeadingMarginDip);
    // Every row of a symbol column can hold a symbol; the first column holds
    // one beside the serial.
    const bool symbols = kColumns[column].subject != nullptr;
    const int symbolWidth =
        symbols ? StatusSymbolBundle(kSymbolWorking).GetPreferredLogicalSizeFor(this).x : 0;
    int values = symbolWidth + FromDIP(kValueMarginDip);
    // An address column holds any address: sized for the widest before the
    // first search, so the list (and the window) need not grow afterwards.
    if (column == kColumnIp || column == kColumnNetmask || column == kColumnGateway) {
        values = std::max(values, dc.GetTextExtent("255.255.255.255").x + FromDIP(kValueMarginDip));
    }
    for (long row = 0; row < GetItemCount(); ++row) {
        const wxString text = GetItemText(row, column);
        if (text.empty()) continue;
        values = std::max(values, symbolWidth + (symbols ? FromDIP(kSymbolMarginDip) : 0) +
                                      dc.GetTextExtent(text).x + FromDIP(kValueMarginDip));
    }
    return std::max(width, values);
}

void DeviceListCtrl::SizeColumnsToContent() {
    for (int column = 0; column < kColumnCount; ++column) {
        SetColumnWidth(column,
                       std::max(FromDIP(kColumns[column].widthDip), ContentWidth(column)));
    }
}

void DeviceListCtrl::OnRowAreaMotion(wxMouseEvent& event) {
    event.Skip();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    int column = -1;
    if (row != wxNOT_FOUND && (flags & wxLIST_HITTEST_ONITEM)) {
        // Cell rectangles are in the control's coordinates, the mouse in the
        // row area's (below the heading where the library draws the list).
        wxPoint at = event.GetPosition();
        if (RowArea() != this) at += RowArea()->GetPosition();
        // From the right: on Windows the first column's rectangle is the row's.
        for (int c = kColumnCount - 1; c >= 0; --c) {
            wxRect cell;
            if (GetSubItemRect(row, c, cell) && cell.Contains(at)) {
                column = c;
                break;
            }
        }
    }
    if (row == tipRow_ && column == tipColumn_) return;
    tipRow_ = row;
    tipColumn_ = column;
    const wxString text = StatusText(row, column);
    if (text.empty()) {
        RowArea()->UnsetToolTip();
    } else {
        RowArea()->SetToolTip(text);
    }
}
