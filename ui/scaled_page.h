// ScaledPage: a notebook page laid out by PageLayout, with its painted
// background. It scrolls when the window is smaller than the page, and lays
// itself out again when it moves to a screen with another scale.
#pragma once

#include "images/page_background.h"
#include "ui/page_layout.h"

#include <wx/event.h>
#include <wx/graphics.h>
#include <wx/scrolwin.h>

class ScaledPage : public wxScrolledWindow {
public:
    // The frames and wells as last laid out (page coordinates, unscrolled).
    const BackgroundLayout& GetBackground() const { return layout_.Background(); }
    // The extent the layout needs (the scrolled area).
    wxSize GetLaidOutSize() const { return laidOut_; }

protected:
    ScaledPage(wxWindow* notebook, const wxColour& background);

    // Lays the page out for its scale and texts now; a page calls it once its
    // controls exist, and again when a text it shows has grown.
    void LayOutPage();
    // Lays the page out again when a control's text, value or entries have
    // outgrown the place they had (after the page filled its controls).
    void LayOutIfOutgrown();
    // What a page draws over its background (lamps), in page coordinates.
    virtual void PaintOver(wxGraphicsContext& gc);

    PageLayout layout_;

    // The page scrolls: what it holds must not decide the notebook's or the
    // window's size (a window's best size is where its children end).
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);

    wxSize laidOut_;
};

// A white label over the page's blue, with a mnemonic (&) that moves the focus
// to the control created right after it.
wxStaticText* CreatePageLabel(wxWindow* page, const wxString& text, long style = 0);
