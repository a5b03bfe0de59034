// Names for screen readers where the toolkit gives a field none.
#include "ui/screen_reader.h"

#include "ui/gtk_runtime.h"

#include <wx/stattext.h>
#include <wx/window.h>

wxString LabelName(const wxStaticText* label) {
    wxString text = label->GetLabelText();
    text.Trim();
    // Trim runs first so a colon followed by spaces is still found; the second Trim drops a space
    // left before the colon, so "Name :" gives "Name".
    if (text.EndsWith(":")) text.RemoveLast();
    return text.Trim();
}

void NameForScreenReaders(wxStaticText* label, wxWindow* field, const wxString& name,
                          bool labelReadsName) {
#ifdef __WXGTK__
    using gtk_runtime::Widget;
    // Each function is looked up once per process and may be null; each step below is skipped when
    // its function is missing.
    static auto setMnemonicWidget =
        gtk_runtime::Find<void (*)(Widget, Widget)>("gtk_label_set_mnemonic_widget");
    static auto accessible = gtk_runtime::Find<void* (*)(Widget)>("gtk_widget_get_accessible");
    static auto setName = gtk_runtime::Find<void (*)(void*, const char*)>("atk_object_set_name");
    if (label != nullptr && setMnemonicWidget != nullptr) {
        setMnemonicWidget(label->GetHandle(), field->GetHandle());
    }
    if (accessible == nullptr || setName == nullptr) return;
    const wxScopedCharBuffer utf8 = name.utf8_str();
    // The UTF-8 buffer lives in utf8 for both calls; a widget without an accessible object is left
    // unnamed.
    if (void* object = accessible(field->GetHandle())) setName(object, utf8.data());
    if (label != nullptr && labelReadsName) {
        if (void* object = accessible(label->GetHandle())) setName(object, utf8.data());
    }
#else
    wxUnusedVar(label);
    wxUnusedVar(field);
    wxUnusedVar(name);
    wxUnusedVar(labelReadsName);
#endif
}

wxString NameByLabelBefore(wxWindow* field, const wxString& before, const wxString& after,
                           bool labelReadsName) {
    // Only a static text directly before the field counts; any other sibling, or none, gives an
    // empty name and names nothing.
    auto* label = wxDynamicCast(field->GetPrevSibling(), wxStaticText);
    if (label == nullptr) return wxString();
    const wxString name = before + LabelName(label) + after;
    NameForScreenReaders(label, field, name, labelReadsName);
    return name;
}
