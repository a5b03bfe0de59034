// The painted background of the notebook pages: rounded group frames with
// light-blue captions, white labels, and wells that repeat the look of the
// controls placed over them. Captions and labels are translated when drawn.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

constexpr int kPageWidth = 651;
constexpr int kPageHeight = 617;

// Colour of every page but the device list.
wxColour PageBlue();
// Colour of the device list page.
wxColour PageSand();

struct BackgroundGroup {
    wxRect rect;
    const char* caption;  // source text; translated when drawn
};

struct BackgroundLabel {
    wxPoint at;           // top left of the text
    const char* text;     // source text; translated when drawn
};

enum class WellKind {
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
    std::vector<BackgroundLabel> labels;
    std::vector<BackgroundWell> wells;
};

wxBitmap DrawPageBackground(const BackgroundLayout& layout);

// Where a group's caption and a label are drawn, in the current language.
wxRect CaptionRect(const BackgroundGroup& group);
wxRect LabelRect(const BackgroundLabel& label);

// Test hook: sees every layout before it is drawn. Null in the program.
extern std::function<void(const BackgroundLayout&)> pageBackgroundObserver;

// A label that ends just left of `control`, centred on it vertically.
BackgroundLabel LabelLeftOf(const wxRect& control, const char* text);
// A label just right of a check box without a label of its own (the box's
// frame leaves room on its right already), centred on it vertically.
BackgroundLabel LabelRightOf(const wxRect& control, const char* text);

// Adds a well under every child control of `page` as it is placed now: a
// button face under buttons, the tree panel under `treePanel`, a white field
// under everything else.
void AddControlWells(BackgroundLayout& layout, const wxWindow* page,
                     const wxWindow* treePanel = nullptr);

// The common look of a notebook page: 8-point font, background colour and the
// minimum size of the painted background.
void ApplyPageLook(wxPanel* page, const wxColour& background);
