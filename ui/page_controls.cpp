/*
 * Creates a page's controls at their 96 DPI table rectangles, each with the page as parent, and
 * registers every one with the shared PageLayout, which later scales, measures and moves them.
 * InfoRightOf only works out a rectangle for a symbol and creates nothing.
 */
#include "ui/page_controls.h"

namespace {

// The height the fields were drawn with, for the symbols beside them.
constexpr int kDrawnFieldHeight = 21;
// Side of the square info symbol, in table units.
constexpr int kInfoSize = 18;

}  // namespace

wxTextCtrl* PageControls::Field(const wxRect& where, long style, const wxString& sample,
                                WellKind well) {
    // wxTE_PROCESS_ENTER lets Enter reach the page as an event.
    auto* field = new wxTextCtrl(page_, wxID_ANY, wxEmptyString, where.GetPosition(),
                                 where.GetSize(), wxTE_PROCESS_ENTER | wxBORDER_SUNKEN | style);
    layout_.Place(field, where, well, sample);
    return field;
}

wxButton* PageControls::Button(const wxRect& where, const wxString& text,
                               const wxString& toolTip) {
    auto* button = new wxButton(page_, wxID_ANY, text, where.GetPosition(), where.GetSize());
    button->SetToolTip(toolTip);
    layout_.Place(button, where, WellKind::Button);
    return button;
}

wxCheckBox* PageControls::Box(const wxRect& where, const wxString& text,
                              const wxString& toolTip) {
    // No size is given, so the box starts at its best size.
    auto* box = new wxCheckBox(page_, wxID_ANY, text, where.GetPosition());
    box->SetForegroundColour(*wxWHITE);
    if (!toolTip.empty()) box->SetToolTip(toolTip);
    layout_.Place(box, where);
    return box;
}

wxStaticText* PageControls::Value(const wxRect& where, WellKind well) {
    auto* value = new wxStaticText(page_, wxID_ANY, wxEmptyString, where.GetPosition(),
                                   where.GetSize(), wxST_NO_AUTORESIZE);
    layout_.Place(value, where, well);
    return value;
}

wxRect InfoRightOf(const wxRect& what, int gap) {
    // A field at y 40 without a height uses 21, giving y 40 + (21 - 18) / 2 = 41; x starts gap
    // pixels past the field's end.
    const int height = what.height > 0 ? what.height : kDrawnFieldHeight;
    return wxRect(what.GetRight() + 1 + gap, what.y + (height - kInfoSize) / 2, kInfoSize,
                  kInfoSize);
}
