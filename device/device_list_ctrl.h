// The Devices page's report list: one row per registry record with its
// serial number, name, addresses and the status symbols of its tests.
// The symbols carry words as well: in a tool tip over the cell, and (where
// the platform's list is read by screen readers) in the row's accessible name.
#pragma once

#include "core/workbench.h"
#include "core/device_info.h"
#include "core/device_status.h"

#include <wx/listctrl.h>

#include <array>
#include <vector>

class DeviceListCtrl : public wxListCtrl {
public:
    explicit DeviceListCtrl(wxWindow* parent);

    // Rebuilds every row from bench.devices, in its (serial) order, and
    // selects the current device's row. Selecting raises the list's selection
    // event.
    void Fill(Workbench& bench);

    // Symbols (StatusSymbol indices) of one record, or -1 for none.
    static int RowImage(const DeviceInfo& device);
    static int DhcpImage(const DeviceInfo& device);
    static int SdImage(const DeviceInfo& device);
    static int UsbImage(const DeviceInfo& device);
    static int FtpImage(const DeviceInfo& device);

    enum Column {
        kColumnSerial, kColumnName, kColumnIp, kColumnNetmask, kColumnGateway,
        kColumnDhcp, kColumnSd, kColumnUsb, kColumnFtp, kColumnNote, kColumnCount
    };

    // What the symbol of a cell says, in words ("SD card: present"); empty
    // for the cells without a symbol of a test (name, addresses). Column 0
    // is the row's symbol, the FTP server. The note column's tip is its text.
    wxString StatusText(long row, int column) const;
    // The whole row as one line, the words of its symbols included: the
    // accessible name of the row.
    wxString RowText(long row) const;
    // The window the rows are drawn in (the control itself, or its inner
    // window where the list is drawn by the library).
    wxWindow* RowArea();

    // The least width of a column at the current font and scale: its heading
    // and every value (and symbol) it holds, with the control's margins.
    int ContentWidth(int column) const;

private:
    void OnRowAreaMotion(wxMouseEvent& event);
    void SizeColumnsToContent();

    // The status of each row's symbol cells as filled (indexed by column;
    // None where a column has no test symbol).
    std::vector<std::array<DeviceStatus, kColumnCount>> rowStatus_;
    // The cell whose words the tool tip shows, so moving within it does not
    // reset the tip.
    long tipRow_ = -1;
    int tipColumn_ = -1;
};
