// The Devices page's report list: one row per registry record with its
// serial number, name, addresses and the status symbols of its tests.
// The symbols carry words as well: in a tool tip over the cell, and (where
// the platform's list is read by screen readers) in the row's accessible name.
//
// A hall has dozens of devices: the rows can be sorted by any column (a click
// on its heading, again to reverse), narrowed by a filter, and several can be
// selected for an action on all of them. The other pages still work with one
// device, the current one: the row last clicked (or moved to with the keys).
#pragma once

#include "core/workbench.h"
#include "core/device_info.h"
#include "core/device_status.h"

#include <wx/listctrl.h>

#include <array>
#include <cstdint>
#include <vector>

class DeviceListCtrl : public wxListCtrl {
public:
    explicit DeviceListCtrl(wxWindow* parent);

    // Rebuilds the rows from bench.devices: those the filter lets through, in
    // the chosen order (serial order until a heading is clicked). The current
    // device's row is selected and focused; the other selected rows stay
    // selected while the current device is among them. The list keeps `bench`
    // (the window's, which outlives it) for the sorts, the filter and the
    // current device a click makes.
    void Fill(Workbench& bench);

    // The serials of the selected rows, in the list's order: what an action
    // on several devices acts on. Rows the filter hides are not selected.
    std::vector<std::int32_t> SelectedSerials() const;
    // Ctrl+A: every row shown. The current device stays.
    void SelectAll();
    // The row showing this serial, or -1 (not found, or hidden by the filter).
    long RowOf(std::int32_t serial) const;

    // Sorts by the column (a click on its heading): ascending, or reversed
    // when it is the column sorted by already. The order stays over refills.
    void SortBy(int column);
    void SetSort(int column, bool ascending);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }
    // Whether device a comes before device b when sorted by the column
    // ascending: serials and addresses by their numbers, texts without
    // regard to case, symbols by their status; the serial decides ties.
    static bool SortsBefore(const DeviceInfo& a, const DeviceInfo& b, int column);

    // Shows only the rows whose texts or symbol words contain `filter`
    // (without regard to case); empty shows all.
    void SetFilter(const wxString& filter);
    const wxString& GetFilter() const { return filter_; }
    // The rows shown, and the devices there are.
    long ShownCount() const { return GetItemCount(); }
    long DeviceCount() const { return deviceCount_; }

    // Symbols (StatusSymbol indices) of one record, or -1 for none.
    static int RowImage(const DeviceInfo& device);
    static int DhcpImage(const DeviceInfo& device);
    static int SdImage(const DeviceInfo& device);
    static int UsbImage(const DeviceInfo& device);
    static int FtpImage(const DeviceInfo& device);

    enum Column {
        kColumnSerial, kColumnName, kColumnIp, kColumnNetmask, kColumnGateway,
        kColumnDhcp, kColumnSd, kColumnUsb, kColumnFtp, kColumnFirmware, kColumnNote,
        kColumnCount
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
    bool RowMatches(long row, const wxString& lowerFilter) const;
    void OnSelectionChange(wxListEvent& event);
    // Makes the focused or newly selected row's device the current one, once
    // the list has sent every event of a click or a key.
    void SettleCurrentDevice();

    // The status of each row's symbol cells as filled (indexed by column;
    // None where a column has no test symbol).
    std::vector<std::array<DeviceStatus, kColumnCount>> rowStatus_;
    // The cell whose words the tool tip shows, so moving within it does not
    // reset the tip.
    long tipRow_ = -1;
    int tipColumn_ = -1;

    Workbench* bench_ = nullptr;
    std::vector<std::int32_t> rowSerials_;
    long deviceCount_ = 0;
    int sortColumn_ = kColumnSerial;
    bool sortAscending_ = true;
    wxString filter_;
    // What the selection events since the last settling said: a click sends
    // several (others deselected, focus moved, row selected), in an order
    // that differs between platforms, so they are judged together.
    bool focusMoved_ = false;
    int rowsSelected_ = 0;
    long lastSelectedRow_ = -1;
    bool settlePending_ = false;
};
