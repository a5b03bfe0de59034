// Page background drawing.
#include "images/page_background.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/intl.h>

#include <functional>
#include <memory>

namespace {

const wxColour kFrameLine(137, 176, 224);
const wxColour kFrameFill(62, 112, 178);
const wxColour kCaption(173, 216, 255);
const wxColour kLabel(255, 255, 255);
constexpr int kLabelGap = 6;
constexpr int kBoxLabelGap = 2;

wxFont LabelFont() { return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)); }
wxFont CaptionFont() { return wxFont(wxFontInfo(8).Bold().Family(wxFONTFAMILY_SWISS)); }
// Where a caption starts on its frame's top edge, and the page colour around it.
constexpr int kCaptionIndent = 10;
constexpr int kCaptionPadding = 4;

wxSize TextExtent(const wxFont& font, const wxString& text) {
    wxMemoryDC dc;
    dc.SetFont(font);
    return dc.GetTextExtent(text);
}

void DrawGroup(wxGraphicsContext& gc, const BackgroundGroup& group) {
    const wxRect& r = group.rect;
    gc.SetPen(wxPen(kFrameLine, 1));
    gc.SetBrush(wxBrush(kFrameFill));
    gc.DrawRoundedRectangle(r.x + 0.5, r.y + 0.5, r.width, r.height, 8);
    // The caption sits on the top edge, on a patch of page colour that cuts
    // the frame line.
    gc.SetFont(CaptionFont(), kCaption);
    const wxRect patch = CaptionRect(group);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(PageBlue()));
    gc.DrawRectangle(patch.x, patch.y, patch.width, patch.height);
    gc.DrawText(wxGetTranslation(group.caption), patch.x + kCaptionPadding, patch.y);
}

void DrawWell(wxGraphicsContext& gc, const BackgroundWell& well) {
    const wxRect& r = well.rect;
    switch (well.kind) {
    case WellKind::Field:
        gc.SetPen(wxPen(wxColour(40, 70, 120), 1));
        gc.SetBrush(*wxWHITE_BRUSH);
        gc.DrawRectangle(r.x - 1.5, r.y - 1.5, r.width + 2, r.height + 2);
        break;
    case WellKind::Button:
        gc.SetPen(wxPen(wxColour(40, 70, 120), 1));
        gc.SetBrush(wxBrush(wxColour(225, 230, 238)));
        gc.DrawRoundedRectangle(r.x - 1.5, r.y - 1.5, r.width + 2, r.height + 2, 3);
        break;
    case WellKind::TreePanel:
        gc.SetPen(wxPen(wxColour(40, 70, 120), 1));
        gc.SetBrush(wxBrush(wxColour(238, 242, 248)));
        gc.DrawRoundedRectangle(r.x - 3.5, r.y - 3.5, r.width + 6, r.height + 6, 4);
        break;
    case WellKind::WhiteSquare:
        gc.SetPen(wxPen(wxColour(40, 70, 120), 1));
        gc.SetBrush(*wxWHITE_BRUSH);
        gc.DrawRoundedRectangle(r.x + 0.5, r.y + 0.5, r.width, r.height, 4);
        break;
    case WellKind::InfoSymbol: {
        gc.SetPen(wxPen(*wxWHITE, 1));
        gc.SetBrush(wxBrush(wxColour(70, 140, 220)));
        gc.DrawEllipse(r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
        wxFont font(wxFontInfo(std::max(6, r.height * 2 / 3 - 2)).Bold().Family(wxFONTFAMILY_ROMAN));
        gc.SetFont(font, *wxWHITE);
        wxDouble w = 0, h = 0;
        gc.GetTextExtent("i", &w, &h);
        gc.DrawText("i", r.x + (r.width - w) / 2, r.y + (r.height - h) / 2);
        break;
    }
    }
}

}  // namespace

std::function<void(const BackgroundLayout&)> pageBackgroundObserver;

wxRect CaptionRect(const BackgroundGroup& group) {
    const wxSize text = TextExtent(CaptionFont(), wxGetTranslation(group.caption));
    return wxRect(group.rect.x + kCaptionIndent, group.rect.y - text.y / 2,
                  text.x + 2 * kCaptionPadding, text.y);
}

wxRect LabelRect(const BackgroundLabel& label) {
    return wxRect(label.at, TextExtent(LabelFont(), wxGetTranslation(label.text)));
}

wxColour PageBlue() { return wxColour(52, 99, 163); }
wxColour PageSand() { return wxColour(195, 195, 160); }

wxBitmap DrawPageBackground(const BackgroundLayout& layout) {
    if (pageBackgroundObserver) pageBackgroundObserver(layout);
    wxBitmap bitmap(kPageWidth, kPageHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(PageBlue()));
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc) {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        for (const auto& group : layout.groups) DrawGroup(*gc, group);
        for (const auto& well : layout.wells) DrawWell(*gc, well);
        gc->SetFont(LabelFont(), kLabel);
        for (const auto& label : layout.labels) {
            gc->DrawText(wxGetTranslation(label.text), label.at.x, label.at.y);
        }
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void ApplyPageLook(wxPanel* page, const wxColour& background) {
    wxFont font = page->GetFont();
    font.SetPointSize(8);
    page->SetFont(font);
    page->SetBackgroundColour(background);
    page->SetMinSize(wxSize(kPageWidth, kPageHeight));
}

void AddControlWells(BackgroundLayout& layout, const wxWindow* page,
                     const wxWindow* treePanel) {
    for (const wxWindow* control : page->GetChildren()) {
        WellKind kind = WellKind::Field;
        if (control == treePanel) {
            kind = WellKind::TreePanel;
        } else if (dynamic_cast<const wxButton*>(control) != nullptr) {
            kind = WellKind::Button;
        }
        layout.wells.push_back({kind, control->GetRect()});
    }
}

BackgroundLabel LabelLeftOf(const wxRect& control, const char* text) {
    const wxSize extent = TextExtent(LabelFont(), wxGetTranslation(text));
    return {wxPoint(control.x - kLabelGap - extent.x, control.y + (control.height - extent.y) / 2),
            text};
}

BackgroundLabel LabelRightOf(const wxRect& control, const char* text) {
    const wxSize extent = TextExtent(LabelFont(), wxGetTranslation(text));
    return {wxPoint(control.GetRight() + 1 + kBoxLabelGap,
                    control.y + (control.height - extent.y) / 2),
            text};
}
