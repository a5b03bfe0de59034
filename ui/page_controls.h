// The controls of a page drawn at fixed places (96 DPI): each is created at
// its place and handed to the page's layout, which scales and measures it.
#pragma once

#include "ui/page_layout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gdicmn.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class PageControls {
public:
    PageControls(wxWindow* page, PageLayout& layout) : page_(page), layout_(layout) {}

    // A text field; the page takes Enter. `sample`: what it must show whole.
    wxTextCtrl* Field(const wxRect& where, long style = 0, const wxString& sample = wxString(),
                      WellKind well = WellKind::Field);
    wxButton* Button(const wxRect& where, const wxString& text, const wxString& toolTip);
    // A check box with its own text, white on the page's blue.
    wxCheckBox* Box(const wxRect& where, const wxString& text, const wxString& toolTip);
    // A text the page fills, so it keeps the size it was given.
    wxStaticText* Value(const wxRect& where, WellKind well);

private:
    wxWindow* page_;
    PageLayout& layout_;
};

// A decorative "i" right of what it explains, centred on it; `what` without
// a height is a field as tall as the pages' fields were drawn.
wxRect InfoRightOf(const wxRect& what, int gap);
