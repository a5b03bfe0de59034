// The laid-out, scrolling notebook page.
#include "ui/scaled_page.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include <memory>

namespace {

// A wheel notch or an arrow key moves the page by this much (96 DPI).
constexpr int kScrollStep = 10;

}  // namespace

ScaledPage::ScaledPage(wxWindow* notebook, const wxColour& background)
    : wxScrolledWindow(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxTAB_TRAVERSAL | wxNO_BORDER | wxVSCROLL | wxHSCROLL, "panel") {
    ApplyPageLook(this, background);
    Bind(wxEVT_PAINT, &ScaledPage::OnPaint, this);
    Bind(wxEVT_DPI_CHANGED, &ScaledPage::OnDpiChanged, this);
}

void ScaledPage::LayOutPage() {
    // Controls are placed in scrolled coordinates: where the page's origin is now.
    laidOut_ = layout_.Apply(this, CalcScrolledPosition(wxPoint(0, 0)));
    SetScrollRate(FromDIP(kScrollStep), FromDIP(kScrollStep));
    SetVirtualSize(laidOut_);
    Refresh();
}

void ScaledPage::LayOutIfOutgrown() {
    if (layout_.Outgrown()) LayOutPage();
}

wxSize ScaledPage::DoGetBestSize() const { return FromDIP(wxSize(kScrollStep, kScrollStep)); }

void ScaledPage::PaintOver(wxGraphicsContext&) {}

void ScaledPage::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxPoint origin = CalcScrolledPosition(wxPoint(0, 0));
    const double scale = FromDIP(1000) / 1000.0;
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc) return;
        gc->Translate(origin.x, origin.y);
        PaintPageBackground(*gc, layout_.Background(), scale);
        PaintOver(*gc);
    }
    PaintCaptions(dc, layout_.Background(), CaptionFont(this), origin, scale);
}

void ScaledPage::OnDpiChanged(wxDPIChangedEvent& event) {
    // The fonts have followed the new scale already: measure again.
    LayOutPage();
    event.Skip();
}

wxStaticText* CreatePageLabel(wxWindow* page, const wxString& text, long style) {
    auto* label = new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style);
    label->SetForegroundColour(*wxWHITE);
    return label;
}
