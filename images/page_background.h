// The painted background of the notebook pages: rounded group frames with
// light-blue captions, and wells that repeat the look of the controls placed
// over them. It is drawn on every paint at the page's own scale (sharp at any
// DPI); the page's layout says where (ui/page_layout.h).
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

#include <vector>

// Colour of every page but the device list.
wxColour PageBlue();
// Colour of the device list page.
wxColour PageSand();
// The ground inside a group frame (labels over it take it on, see ui/).
wxColour GroupFill();

struct BackgroundGroup {
    wxRect rect;
    wxString caption;    // translated
    wxRect captionRect;  // the page-coloured patch on the top edge that holds it
};

enum class WellKind {
    None,          // nothing painted under the control
    Field,         // white text field
    Button,        // raised light-grey face
    TreePanel,     // light panel under a file tree
    WhiteSquare,   // square under a status lamp
    InfoSymbol,    // decorative circled "i" (rect gives position and size)
};

struct BackgroundWell {
    WellKind kind;
    wxRect rect;
};

struct BackgroundLayout {
    std::vector<BackgroundGroup> groups;  // drawn in order: outer ones first
    std::vector<BackgroundWell> wells;
};

// The captions' font: the page's own, bold.
wxFont CaptionFont(const wxWindow* page);
// Where a caption goes on a frame's top edge, for a text of this extent;
// `scale` is the page's DIP factor (indent and padding are drawn in DIP).
wxRect CaptionRect(const wxRect& frame, const wxSize& text, double scale);

// Draws the layout's frames and wells through a context whose origin is the
// page's (scrolled) origin.
void PaintPageBackground(wxGraphicsContext& gc, const BackgroundLayout& layout, double scale);
// Draws the frames' captions on the page's paint DC (the page's scrolled
// origin at `origin`), after the context is done: through the DC the text
// takes the same path as the controls' own, which reaches every font the page
// can have (under Wine the context's text path drew no caption in the
// system's font).
void PaintCaptions(wxDC& dc, const BackgroundLayout& layout, const wxFont& captionFont,
                   const wxPoint& origin, double scale);

// The common look of a notebook page: the system's font (never a forced size)
// and the background colour.
void ApplyPageLook(wxWindow* page, const wxColour& background);
