// PageLayout: places a page's controls from a table drawn at 96 DPI, on any
// screen and in any language.
//
// A page names each control with the rectangle it has in that table (device-
// independent pixels; a width or height of -1 takes the control's own), its
// label, and the group frames painted around them. Apply() scales the table by
// the page's DPI, measures every text with the page's fonts (labels, buttons,
// check boxes, combo boxes, the sample a field must hold), grows what is too
// small, and then resolves what collides: a control pushes the ones right of it
// in its row to the right (with the ones aligned under them), a row pushes
// everything below it down, and a frame grows to hold what it encloses (and
// pushes a frame beside or below it). Where every text fits, the table is the
// layout, so the page keeps its look at 100 %.
#pragma once

#include "images/page_background.h"

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/window.h>

#include <vector>

class PageLayout {
public:
    // A control at its place in the table, with the well painted under it and,
    // for a text field, a sample of the longest value it must show whole.
    void Place(wxWindow* control, const wxRect& dip, WellKind well = WellKind::None,
               const wxString& sample = wxString());
    // Like Place, for a control drawn a bit taller than the toolkit's: its
    // bottom stays on the table's line and it grows upwards, not above `topDip`.
    void PlaceGrowingUp(wxWindow* control, const wxRect& dip, int topDip,
                        WellKind well = WellKind::None);
    // Something painted (a lamp, a symbol); returns its index for PaintedRect.
    // With `besides`, it is centred on that control's height as laid out.
    int Paint(const wxRect& dip, WellKind well, wxWindow* besides = nullptr);
    // A label left of `owner` (a control placed before, or a painted index
    // given as -1 - index), right-aligned with a small gap and centred on it.
    void LabelLeft(wxWindow* label, wxWindow* owner);
    void LabelLeftOfPainted(wxWindow* label, int painted);
    // A frame painted around what lies inside `dip`, with its caption
    // (translated by the caller).
    void Group(const wxRect& dip, const wxString& caption);

    // Lays the page out for its DPI and fonts now, positions the controls
    // (`origin` is the scrolled position of the page's top left corner) and
    // returns the extent the page needs.
    wxSize Apply(wxWindow* page, const wxPoint& origin = wxPoint());

    // Whether a control (or its label) needs more room than it was given at
    // the last Apply: its text or value has grown since.
    bool Outgrown() const;

    const BackgroundLayout& Background() const { return background_; }
    wxRect PaintedRect(int index) const;

private:
    struct Box {
        wxWindow* window = nullptr;  // null: painted or a frame
        wxWindow* label = nullptr;   // left of it
        wxRect dip;
        WellKind well = WellKind::None;
        wxString sample;
        bool frame = false;
        wxString caption;
        int growUpTop = -1;  // DIP; -1 when it grows downwards
        int centredOn = -1;  // the box it is centred on vertically
        // Computed by Apply.
        int parent = -1;
        wxRect orig;        // the table rectangle at this DPI
        wxSize size;        // measured
        wxSize labelSize;
        wxSize captionSize;
        int dx = 0;         // pushed right by
        wxRect rect;        // where it is now
    };
    int IndexOf(const wxWindow* window) const;
    void Measure(wxWindow* page, Box& box) const;
    // What a control needs for its text, value or entries (0: the table's).
    wxSize Needs(const Box& box) const;
    void FindParents();
    bool IsAncestor(int ancestor, int box) const;
    // The two boxes' ancestors that are siblings (children of their common
    // frame, or of the page).
    int ChildOfCommonParent(int a, int b) const;
    void Shift(int box, int dx);
    void Place(int box);
    wxRect Extent(int box) const;       // with its label
    wxRect CaptionOf(int frame) const;  // the caption's rectangle, with padding
    int ShiftAt(int y) const;           // the downward push of everything from y on
    // A box's parts as a box above or below sees them: a control and its
    // label apart; a frame by its caption, or whole under another frame.
    std::vector<wxRect> TopParts(int index, bool underFrame) const;
    bool PushRight();
    bool PushDown();
    void GrowFrames();

    std::vector<Box> boxes_;
    std::vector<int> painted_;  // painted index -> box
    // Everything with a table top at or below `y` goes down by `by`.
    struct DownPush {
        int y;
        int by;
    };
    std::vector<DownPush> down_;
    double scale_ = 1.0;
    int gap_ = 4;
    int labelGap_ = 6;
    int margin_ = 4;
    BackgroundLayout background_;
};
