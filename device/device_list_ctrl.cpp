// Device list control of the Devices page.
#include "device/device_list_ctrl.h"

#include "core/device_status.h"
#include "images/page_background.h"
#include "images/status_images.h"

#include <wx/imaglist.h>
#include <wx/intl.h>

namespace {

struct ColumnInfo {
    const char* heading;
    bool translated;  // the address headings read the same in every language
    int width;
};

const ColumnInfo kColumns[DeviceListCtrl::kColumnCount] = {
    {wxTRANSLATE("SNr"), true, 70},   {"Name", false, 110},    {"IP", false, 100},
    {"Netmask", false, 100},          {"Gateway", false, 100}, {wxTRANSLATE("DHCP"), true, 45},
    {wxTRANSLATE("SD"), true, 35},    {wxTRANSLATE("USB"), true, 35},
    {wxTRANSLATE("FTP"), true, 35},
};

int SymbolFor(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Working: return kSymbolWorking;
    case DeviceStatus::Absent: return kSymbolAbsent;
    // Grey as well: a device not tested shows no colour of a result.
    case DeviceStatus::NotTested: return kSymbolAbsent;
    case DeviceStatus::Failed: return kSymbolFailed;
    case DeviceStatus::On: return kSymbolOn;
    case DeviceStatus::None: break;
    }
    return -1;
}

}  // namespace

DeviceListCtrl::DeviceListCtrl(wxWindow* parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxLC_ALIGN_LEFT,
                 wxDefaultValidator, "listCtrl") {
    wxFont font = GetFont();
    font.SetPointSize(8);
    SetFont(font);
    SetBackgroundColour(PageSand());

    auto* images = new wxImageList(kSymbolSize, kSymbolSize, true, kSymbolCount);
    for (int i = 0; i < kSymbolCount; ++i) {
        images->Add(StatusSymbolBitmap(static_cast<StatusSymbol>(i)));
    }
    AssignImageList(images, wxIMAGE_LIST_SMALL);  // the control deletes it

    for (int column = 0; column < kColumnCount; ++column) {
        const ColumnInfo& info = kColumns[column];
        InsertColumn(column, info.translated ? wxGetTranslation(info.heading)
                                             : wxString(info.heading),
                     wxLIST_FORMAT_LEFT, info.width);
    }
}

int DeviceListCtrl::RowImage(const DeviceInfo& device) { return SymbolFor(FtpServerStatus(device)); }

int DeviceListCtrl::DhcpImage(const DeviceInfo& device) { return SymbolFor(DhcpStatus(device)); }

int DeviceListCtrl::SdImage(const DeviceInfo& device) { return SymbolFor(SdCardStatus(device)); }

int DeviceListCtrl::UsbImage(const DeviceInfo& device) { return SymbolFor(UsbStorageStatus(device)); }

int DeviceListCtrl::FtpImage(const DeviceInfo& device) { return SymbolFor(FtpClientStatus(device)); }

void DeviceListCtrl::Fill() {
    DeleteAllItems();
    long row = 0;
    for (const DeviceInfo& device : devices) {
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
        if (device.serial == selectedSerial) {
            SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        ++row;
    }
    for (int column = 0; column < kColumnCount; ++column) {
        SetColumnWidth(column, kColumns[column].width);
    }
}
