// FileTreePage: what the pages with a device file tree share (Drag and Drop,
// Firmware, Local FTP-server): the device selector with its label, the path
// field over the tree, the laid-out page with its painted frames, and how a
// choice in the selector, a refresh or a change of directory in the tree
// reaches the page's view.
#pragma once

#include "core/workbench.h"
#include "files/ftp_tree_ctrl.h"
#include "ui/operation_gate.h"
#include "ui/scaled_page.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

class FileTreePage : public ScaledPage {
public:
    // Rebuilds the page from the registry; the main window calls it when the
    // page becomes selected.
    void UpdateView();
    // Fills the device selector from the registry and shows or hides the
    // Local FTP-server page to match.
    virtual void FillDeviceSelector();
    // Points the tree (and the page's buttons) at the current device.
    virtual void ShowCurrentDevice() = 0;
    // Shows the tree's directory below its drive; runs whenever the tree
    // changed directory.
    virtual void UpdatePathDisplay();
    // Search and connection test, in `progress` when given (a reboot's),
    // otherwise under a dialog of its own.
    void RefreshDevices(wxGenericProgressDialog* progress = nullptr);

    wxComboBox* GetDeviceSelector() const { return deviceSelector_; }
    // Null on a page without one.
    wxButton* GetRefreshButton() const { return refreshButton_; }
    wxTextCtrl* GetPathDisplay() const { return pathDisplay_; }
    FTPTreeCtrl* GetTree() const { return tree_; }

protected:
    // The page with the device selector at `selectorAt` (96 DPI, as all
    // positions here) and its label (translated, with a mnemonic) left of it.
    // `bench` is the window's, and outlives the page.
    FileTreePage(wxWindow* notebook, Workbench& bench, const wxPoint& selectorAt,
                 const wxString& selectorLabel);

    // The Refresh button right below the selector.
    void CreateRefreshButton();
    // A button of the page at its place.
    wxButton* CreatePageButton(const wxString& label, const wxRect& where,
                               const wxString& toolTip);
    // The path field and the tree below it. Created after the page's buttons,
    // so that the tab order runs down the page.
    void CreateTreeArea(const wxPoint& pathAt, const wxRect& treeRect,
                        FTPTreeCtrl::ListingStyle listing);
    // A frame painted around what lies in `where`; outer ones first.
    void AddGroup(const wxRect& where, const char* caption);

    void OnDeviceSelected(wxCommandEvent& event);

    // The page's buttons run one operation at a time (socket waits run the
    // event loop). The tree guards its own listings and transfers.
    OperationGate gate_;
    Workbench& bench_;
    wxComboBox* deviceSelector_ = nullptr;
    wxButton* refreshButton_ = nullptr;
    wxTextCtrl* pathDisplay_ = nullptr;
    FTPTreeCtrl* tree_ = nullptr;

private:
    void OnTreePathChanged(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
