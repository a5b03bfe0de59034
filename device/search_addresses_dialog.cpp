// The search-addresses dialog: a list, a field to type an entry, Add and
// Remove. Entries are checked when they are added, so the settings file
// only ever receives entries the search can use.
#include "device/search_addresses_dialog.h"

#include "settings/settings.h"
#include "ui/error_box.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// Sizes in pixels. The -1 in each wxSize leaves the other dimension to the sizer.
constexpr int kListHeight = 140;
constexpr int kEntryWidth = 220;

}  // namespace

// Usable has nothing to refuse, so it falls through to the empty string.
wxString SearchAddressMessage(SearchAddressCheck check, const wxString& entry) {
    switch (check) {
    case SearchAddressCheck::Usable:
        break;
    case SearchAddressCheck::NotAnAddress:
        return wxString::Format(_("\"%s\" is not an IPv4 address.\nEnter an address such as "
                                  "192.168.10.20 or a subnet such as 192.168.10.0/24."),
                                entry);
    case SearchAddressCheck::BadPrefix:
        return wxString::Format(
            _("\"%s\": the subnet size after \"/\" must be a number from 8 to 30 "
              "(or 32 for a single address)."),
            entry);
    case SearchAddressCheck::NotUsable:
        return wxString::Format(_("\"%s\" cannot lead to a device (loopback, multicast, "
                                  "broadcast or 0.x.x.x).\nEnter the address of a device or "
                                  "of its subnet."),
                                entry);
    }
    return wxEmptyString;
}

SearchAddressesDialog::SearchAddressesDialog(wxWindow* parent, const wxArrayString& entries)
    : wxDialog(parent, wxID_ANY, _("Search addresses"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "searchAddressesDialog") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // TRANSLATORS: introduction of the search-addresses dialog.
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        _("Devices behind a router do not hear the search broadcast.\nList their addresses "
          "(10.4.0.20) or subnets (10.4.0.0/24): every search also asks there."));
    sizer->Add(intro, 0, wxALL, 8);

    // Proportion 1 with wxEXPAND lets the list take up the dialog's extra height.
    list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kListHeight), 0,
                          nullptr, wxLB_SINGLE, wxDefaultValidator, "addressList");
    list_->Set(entries);
    sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    entry_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                            wxSize(kEntryWidth, -1), wxTE_PROCESS_ENTER, wxDefaultValidator,
                            "addressEntry");
    row->Add(entry_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    add_ = new wxButton(this, wxID_ADD, _("Add"), wxDefaultPosition, wxDefaultSize, 0,
                        wxDefaultValidator, "addButton");
    row->Add(add_, 0, wxRIGHT, 4);
    remove_ = new wxButton(this, wxID_REMOVE, _("Remove"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "removeButton");
    // Remove stays disabled until OnListSelected sees a selection.
    remove_->Enable(false);
    row->Add(remove_, 0, 0, 0);
    sizer->Add(row, 0, wxEXPAND | wxALL, 8);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    add_->Bind(wxEVT_BUTTON, &SearchAddressesDialog::OnAdd, this);
    // wxTE_PROCESS_ENTER makes Enter in the field send this event, so Enter adds the entry just
    // like the Add button.
    entry_->Bind(wxEVT_TEXT_ENTER, &SearchAddressesDialog::OnAdd, this);
    remove_->Bind(wxEVT_BUTTON, &SearchAddressesDialog::OnRemove, this);
    list_->Bind(wxEVT_LISTBOX, &SearchAddressesDialog::OnListSelected, this);
    // OnOk calls Skip when it is done, which lets the dialog's default OK handling close it.
    Bind(wxEVT_BUTTON, &SearchAddressesDialog::OnOk, this, wxID_OK);
    entry_->SetFocus();
}

bool SearchAddressesDialog::AddEntry(const wxString& text) {
    wxString entry(text);
    entry.Trim(true).Trim(false);
    const SearchAddressCheck check = ParseSearchAddress(entry, nullptr);
    if (check != SearchAddressCheck::Usable) {
        ShowErrorBox(this, SearchAddressMessage(check, entry), "Varimesh");
        return false;
    }
    // The repeat test is case-sensitive and compares the trimmed text.
    if (list_->FindString(entry, true) != wxNOT_FOUND) {
        wxMessageBox(wxString::Format(_("\"%s\" is already in the list."), entry), "Varimesh",
                     wxOK | wxICON_INFORMATION, this);
        return false;
    }
    list_->Append(entry);
    return true;
}

void SearchAddressesDialog::RemoveSelected() {
    const int index = list_->GetSelection();
    if (index != wxNOT_FOUND) list_->Delete(static_cast<unsigned>(index));
    // Remove is disabled again because the deleted row took the selection with it.
    remove_->Enable(false);
}

void SearchAddressesDialog::OnAdd(wxCommandEvent&) {
    // A blank field is ignored without a message. The field is cleared only after a successful
    // add, so a refused entry stays there to be corrected.
    if (entry_->GetValue().Strip(wxString::both).empty()) return;
    if (AddEntry(entry_->GetValue())) entry_->Clear();
    entry_->SetFocus();
}

void SearchAddressesDialog::OnRemove(wxCommandEvent&) { RemoveSelected(); }

void SearchAddressesDialog::OnListSelected(wxCommandEvent&) {
    remove_->Enable(list_->GetSelection() != wxNOT_FOUND);
}

void SearchAddressesDialog::OnOk(wxCommandEvent& event) {
    // An entry typed but not added yet is what the user meant to add; a bad
    // one keeps the dialog open.
    const wxString typed = entry_->GetValue().Strip(wxString::both);
    if (!typed.empty()) {
        // An entry already in the list is just cleared, with no message. A refused entry returns
        // without Skip, which keeps the dialog open.
        if (list_->FindString(typed, true) == wxNOT_FOUND && !AddEntry(typed)) return;
        entry_->Clear();
    }
    event.Skip();
}

bool EditSearchAddresses(wxWindow* parent, Workbench& bench) {
    SearchAddressesDialog dialog(parent, bench.searchAddresses);
    if (dialog.ShowModal() != wxID_OK) return false;
    bench.searchAddresses = dialog.GetEntries();
    // Get(false) creates no config object. Without one, only `bench` gets the new list. Cancel
    // returns before this and leaves `bench` untouched.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        Settings::SetSearchAddresses(*config, bench.searchAddresses);
    return true;
}
