// "Search addresses": the list of single addresses and subnets that every
// search also reaches, for devices behind a router.
#pragma once

#include "core/search_addresses.h"

#include <wx/button.h>
#include "core/workbench.h"

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

class SearchAddressesDialog : public wxDialog {
public:
    // Starts with the list `entries`.
    SearchAddressesDialog(wxWindow* parent, const wxArrayString& entries);

    // Adds the entry after checking it; a bad entry or a repeat is refused
    // with a message box that says why. Returns whether it was added.
    bool AddEntry(const wxString& text);
    void RemoveSelected();
    wxArrayString GetEntries() const { return list_->GetStrings(); }

    wxListBox* GetList() const { return list_; }
    wxTextCtrl* GetEntryField() const { return entry_; }
    wxButton* GetAddButton() const { return add_; }
    wxButton* GetRemoveButton() const { return remove_; }

private:
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnListSelected(wxCommandEvent& event);

    wxListBox* list_ = nullptr;
    wxTextCtrl* entry_ = nullptr;
    wxButton* add_ = nullptr;
    wxButton* remove_ = nullptr;
};

// Why an entry is refused, for the message box (translated).
wxString SearchAddressMessage(SearchAddressCheck check, const wxString& entry);

// Shows the dialog with bench.searchAddresses; on OK stores the list in the
// settings file and in `bench`, for its searches. Returns whether the user
// pressed OK.
bool EditSearchAddresses(wxWindow* parent, Workbench& bench);
