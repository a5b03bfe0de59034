// Page background drawing. Everything is drawn through a graphics context on
// the paint DC, so frames, wells and symbols are as sharp at 200 % as at 100 %;
// line widths and radii are given at 96 DPI and scaled.
#include "images/page_background.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <algorithm>

namespace {

// The frame's line and fill; GroupFill returns this same fill, so labels placed over a group match
// the ground under them.
const wxColour kFrameLine(137, 176, 224);
const wxColour kFrameFill(62, 112, 178);
const wxColour kCaption(173, 216, 255);
const wxColour kWellLine(40, 70, 120);
// Where a caption starts on its frame's top edge, and the page colour around it.
constexpr int kCaptionIndent = 10;
// The page-coloured margin, in DIP, on each side of the caption text. CaptionRect widens the patch
// by it twice and PaintCaptions shifts the text by it once, with the same rounding, so the text
// stays centred in its patch.
constexpr int kCaptionPadding = 4;

void DrawGroup(wxGraphicsContext& gc, const BackgroundGroup& group, double scale) {
    const wxRect& r = group.rect;
    // The line width follows the scale but never drops below one pixel (at 1.5 it is still 1). The
    // half-pixel offset puts a one-pixel line on pixel centres, so it is not smeared over two.
    gc.SetPen(wxPen(kFrameLine, std::max(1, static_cast<int>(scale))));
    gc.SetBrush(wxBrush(kFrameFill));
    gc.DrawRoundedRectangle(r.x + 0.5, r.y + 0.5, r.width, r.height, 8 * scale);
    // The caption sits on the top edge, on a patch of page colour that cuts
    // the frame line.
    const wxRect& patch = group.captionRect;
    // Without an outline, this patch painted after the frame erases the frame line under the
    // caption. The text itself comes later, through PaintCaptions on the DC.
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(PageBlue()));
    gc.DrawRectangle(patch.x, patch.y, patch.width, patch.height);
}

void DrawWell(wxGraphicsContext& gc, const BackgroundWell& well, double scale) {
    const wxRect& r = well.rect;
    // Field and Button wells are drawn one line width outside the control's rect, so the control
    // covers the inside and only the border shows. At scale 2, line is 2 and half is 1: a rect at
    // x=10 is drawn from x=7, and 4 wider.
    const double line = std::max(1.0, scale);
    const double half = line / 2;
    gc.SetPen(wxPen(kWellLine, static_cast<int>(line)));
    switch (well.kind) {
    case WellKind::None: break;
    case WellKind::Field:
        gc.SetBrush(*wxWHITE_BRUSH);
        gc.DrawRectangle(r.x - line - half, r.y - line - half, r.width + 2 * line,
                         r.height + 2 * line);
        break;
    case WellKind::Button:
        gc.SetBrush(wxBrush(wxColour(225, 230, 238)));
        gc.DrawRoundedRectangle(r.x - line - half, r.y - line - half, r.width + 2 * line,
                                r.height + 2 * line, 3 * scale);
        break;
    case WellKind::TreePanel: {
        // The tree panel reaches 3 DIP beyond the tree on each side, with a larger radius than a
        // button.
        const double out = 3 * scale;
        gc.SetBrush(wxBrush(wxColour(238, 242, 248)));
        gc.DrawRoundedRectangle(r.x - out - half, r.y - out - half, r.width + 2 * out,
                                r.height + 2 * out, 4 * scale);
        break;
    }
    case WellKind::WhiteSquare:
        gc.SetBrush(*wxWHITE_BRUSH);
        gc.DrawRoundedRectangle(r.x + half, r.y + half, r.width, r.height, 4 * scale);
        break;
    case WellKind::InfoSymbol: {
        gc.SetPen(wxPen(*wxWHITE, static_cast<int>(line)));
        gc.SetBrush(wxBrush(wxColour(70, 140, 220)));
        gc.DrawEllipse(r.x + half, r.y + half, r.width - line, r.height - line);
        // The "i" follows the symbol's size in pixels, not the system font.
        wxFont font(wxFontInfo(wxSize(0, std::max(6, r.height * 3 / 4)))
                        .Bold()
                        .Family(wxFONTFAMILY_ROMAN));
        // The font's pixel height is three quarters of the symbol's height, at least 6: a 16-pixel
        // symbol gets a 12-pixel "i".
        gc.SetFont(font, *wxWHITE);
        wxDouble w = 0, h = 0;
        gc.GetTextExtent("i", &w, &h);
        // The "i" is centred using its measured extent, not the font size.
        gc.DrawText("i", r.x + (r.width - w) / 2, r.y + (r.height - h) / 2);
        break;
    }
    }
}

}  // namespace

wxColour PageBlue() { return wxColour(52, 99, 163); }
wxColour PageSand() { return wxColour(195, 195, 160); }
wxColour GroupFill() { return kFrameFill; }

wxFont CaptionFont(const wxWindow* page) { return page->GetFont().Bold(); }

wxRect CaptionRect(const wxRect& frame, const wxSize& text, double scale) {
    // Indent and padding are scaled and rounded to the nearest pixel, and the patch straddles the
    // frame's top edge by half the text height. At scale 1.5, padding is 6 and indent 15, so a
    // 40x16 text on a frame at (20,30) gives the patch (35,22,52,16).
    const int padding = static_cast<int>(kCaptionPadding * scale + 0.5);
    return wxRect(frame.x + static_cast<int>(kCaptionIndent * scale + 0.5),
                  frame.y - text.y / 2, text.x + 2 * padding, text.y);
}

// Groups go before wells, so a well inside a frame lies on the frame's fill instead of under it.
void PaintPageBackground(wxGraphicsContext& gc, const BackgroundLayout& layout, double scale) {
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    for (const auto& group : layout.groups) DrawGroup(gc, group, scale);
    for (const auto& well : layout.wells) DrawWell(gc, well, scale);
}

void PaintCaptions(wxDC& dc, const BackgroundLayout& layout, const wxFont& captionFont,
                   const wxPoint& origin, double scale) {
    dc.SetFont(captionFont);
    dc.SetTextForeground(kCaption);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const auto& group : layout.groups) {
        const wxRect& patch = group.captionRect;
        // Layout coordinates are shifted by the scrolled origin, and the text starts one padding
        // inside its patch.
        dc.DrawText(group.caption,
                    origin.x + patch.x + static_cast<int>(kCaptionPadding * scale + 0.5),
                    origin.y + patch.y);
    }
}

void ApplyPageLook(wxWindow* page, const wxColour& background) {
    page->SetBackgroundColour(background);
}
