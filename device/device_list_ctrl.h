// The Devices page's report list: one row per registry record with its
// serial number, name, addresses and the status symbols of its tests.
#pragma once

#include "core/device_info.h"

#include <wx/listctrl.h>

class DeviceListCtrl : public wxListCtrl {
public:
    explicit DeviceListCtrl(wxWindow* parent);

    // Rebuilds every row from the registry, in its (serial) order, and selects
    // the current device's row. Selecting raises the list's selection event.
    void Fill();

    // Symbols (StatusSymbol indices) of one record, or -1 for none.
    static int RowImage(const DeviceInfo& device);
    static int DhcpImage(const DeviceInfo& device);
    static int SdImage(const DeviceInfo& device);
    static int UsbImage(const DeviceInfo& device);
    static int FtpImage(const DeviceInfo& device);

    enum Column {
        kColumnSerial, kColumnName, kColumnIp, kColumnNetmask, kColumnGateway,
        kColumnDhcp, kColumnSd, kColumnUsb, kColumnFtp, kColumnCount
    };
};
