// The page layout pass: scale, measure, push apart, grow the frames.
//
// Positions are worked out in pixels of the page (the table times its DIP
// factor). A control moved right carries the controls drawn at the same x in
// its frame (so the fields of a column stay aligned); a frame moved right
// carries everything in it. A move down applies to everything whose table top
// lies at or below the control that had to move, across the whole page, so
// rows stay rows. Each step resolves one collision and starts over: the pages
// hold a few dozen boxes, and the moves only ever go right and down, so this
// ends after a few dozen rounds.
#include "ui/page_layout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Gaps at 96 DPI: between controls side by side or one above the other,
// between a label and its control, and inside a frame around what it holds.
constexpr int kGap = 4;
constexpr int kLabelGap = 6;
constexpr int kMargin = 4;
// Below the lowest and right of the rightmost frame, as the pages were drawn.
constexpr int kPageMargin = 10;
// Room around a button's label, across and up and down.
constexpr int kButtonPaddingX = 16;
constexpr int kButtonPaddingY = 6;
// Far more rounds than any page needs; a bound in case two boxes fight.
constexpr int kMaxRounds = 2000;
// The widest a field or combo box grows for what it shows (96 DPI): a value
// from the device is untrusted and must not stretch the page without end.
constexpr int kMaxValueWidth = 600;

int End(const wxRect& r) { return r.x + r.width; }
int Bottom(const wxRect& r) { return r.y + r.height; }

bool Overlap(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }
bool OverlapX(const wxRect& a, const wxRect& b) { return Overlap(a.x, End(a), b.x, End(b)); }
bool OverlapY(const wxRect& a, const wxRect& b) {
    return Overlap(a.y, Bottom(a), b.y, Bottom(b));
}

}  // namespace

void PageLayout::Place(wxWindow* control, const wxRect& dip, WellKind well,
                       const wxString& sample) {
    Box box;
    box.window = control;
    box.dip = dip;
    box.well = well;
    box.sample = sample;
    boxes_.push_back(box);
}

void PageLayout::PlaceGrowingUp(wxWindow* control, const wxRect& dip, int topDip,
                                WellKind well) {
    Place(control, dip, well);
    boxes_.back().growUpTop = topDip;
}

int PageLayout::Paint(const wxRect& dip, WellKind well, wxWindow* besides) {
    Box box;
    box.dip = dip;
    box.well = well;
    if (besides != nullptr) box.centredOn = IndexOf(besides);
    boxes_.push_back(box);
    painted_.push_back(static_cast<int>(boxes_.size()) - 1);
    return static_cast<int>(painted_.size()) - 1;
}

void PageLayout::LabelLeft(wxWindow* label, wxWindow* owner) {
    const int index = IndexOf(owner);
    if (index >= 0) boxes_[index].label = label;
}

void PageLayout::LabelLeftOfPainted(wxWindow* label, int painted) {
    boxes_[painted_.at(painted)].label = label;
}

void PageLayout::Group(const wxRect& dip, const wxString& caption) {
    Box box;
    box.dip = dip;
    box.frame = true;
    box.caption = caption;
    boxes_.push_back(box);
}

wxRect PageLayout::PaintedRect(int index) const { return boxes_[painted_.at(index)].rect; }

int PageLayout::IndexOf(const wxWindow* window) const {
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i].window == window) return static_cast<int>(i);
    }
    return -1;
}

wxSize PageLayout::Needs(const Box& box) const {
    const auto scaled = [this](int v) { return v < 0 ? 0 : static_cast<int>(v * scale_ + 0.5); };
    wxWindow* w = box.window;
    const int maxValue = scaled(kMaxValueWidth);
    w->InvalidateBestSize();
    wxSize best;
    if (auto* button = dynamic_cast<wxButton*>(w)) {
        // The toolkit's own button is wider than the pages' buttons were
        // drawn: only the label decides the width, with room around it. Its
        // height is never below the toolkit's smallest.
        best = button->GetTextExtent(wxControl::RemoveMnemonics(button->GetLabel()));
        best.x += scaled(kButtonPaddingX);
        best.y = std::max(best.y + scaled(kButtonPaddingY), button->GetBestSize().y);
    } else if (auto* field = dynamic_cast<wxTextCtrl*>(w)) {
        best = field->GetBestSize();
        // The field holds its sample whole, and the value it shows now (the
        // borderless path line keeps its place and shows the path's end).
        wxString text = box.sample;
        int textWidth = text.empty() ? 0 : field->GetTextExtent(text).x;
        if (!field->IsMultiLine() && !field->HasFlag(wxTE_PASSWORD) &&
            !field->HasFlag(wxBORDER_NONE)) {
            textWidth = std::max(textWidth, field->GetTextExtent(field->GetValue()).x);
        }
        best.x = textWidth > 0 ? std::min(field->GetSizeFromTextSize(textWidth).x, maxValue) : 0;
        // A field drawn with its height keeps it while its text fits (the
        // borderless path line is lower than the toolkit's field).
        const int line = field->GetTextExtent("Xg").y + scaled(2);
        if (box.dip.height > 0) {
            best.y = std::max(field->GetCharHeight(), line - scaled(2)) + scaled(2);
        } else {
            best.y = std::max(best.y, line);
        }
    } else if (auto* combo = dynamic_cast<wxComboBox*>(w)) {
        // As wide as its widest entry, whichever is shown.
        best = combo->GetBestSize();
        int textWidth = combo->GetTextExtent(combo->GetValue()).x;
        for (unsigned i = 0; i < combo->GetCount(); ++i) {
            textWidth = std::max(textWidth, combo->GetTextExtent(combo->GetString(i)).x);
        }
        best.x = std::max(best.x, std::min(combo->GetSizeFromTextSize(textWidth).x, maxValue));
    } else if (auto* choice = dynamic_cast<wxChoice*>(w)) {
        best = choice->GetBestSize();
        int textWidth = 0;
        for (unsigned i = 0; i < choice->GetCount(); ++i) {
            textWidth = std::max(textWidth, choice->GetTextExtent(choice->GetString(i)).x);
        }
        best.x = std::max(best.x, std::min(choice->GetSizeFromTextSize(textWidth).x, maxValue));
    } else {
        best = w->GetBestSize();
        // A tree or list takes what the table gives it.
        if (dynamic_cast<wxStaticText*>(w) == nullptr && dynamic_cast<wxCheckBox*>(w) == nullptr) {
            if (box.dip.width > 0) best.x = 0;
            if (box.dip.height > 0) best.y = 0;
        }
    }
    return best;
}

bool PageLayout::Outgrown() const {
    for (const Box& box : boxes_) {
        if (box.window == nullptr || box.frame) continue;
        const wxSize best = Needs(box);
        if (best.x > box.rect.width || best.y > box.rect.height) return true;
        if (box.label != nullptr) {
            box.label->InvalidateBestSize();
            const wxSize label = box.label->GetBestSize();
            if (label.x > box.labelSize.x || label.y > box.labelSize.y) return true;
        }
    }
    return false;
}

void PageLayout::Measure(wxWindow* page, Box& box) const {
    const auto scaled = [this](int v) { return v < 0 ? 0 : static_cast<int>(v * scale_ + 0.5); };
    box.orig = wxRect(scaled(box.dip.x), scaled(box.dip.y), scaled(box.dip.width),
                      scaled(box.dip.height));
    box.size = box.orig.GetSize();
    if (box.label != nullptr) box.label->InvalidateBestSize();
    box.labelSize = box.label != nullptr ? box.label->GetBestSize() : wxSize();
    if (box.frame) {
        wxClientDC dc(page);
        dc.SetFont(CaptionFont(page));
        box.captionSize = dc.GetTextExtent(box.caption);
        return;
    }
    wxWindow* w = box.window;
    if (w == nullptr) return;
    const wxSize best = Needs(box);
    box.size.x = std::max(box.size.x, best.x);
    box.size.y = std::max(box.size.y, best.y);
}

void PageLayout::FindParents() {
    const auto contains = [](const wxRect& outer, const Box& inner) {
        if (inner.frame) {
            return outer.Contains(inner.dip) && outer != inner.dip;
        }
        return inner.dip.x >= outer.x && inner.dip.y >= outer.y && inner.dip.x < End(outer) &&
               inner.dip.y < Bottom(outer);
    };
    for (size_t i = 0; i < boxes_.size(); ++i) {
        int best = -1;
        for (size_t f = 0; f < boxes_.size(); ++f) {
            if (f == i || !boxes_[f].frame || !contains(boxes_[f].dip, boxes_[i])) continue;
            const auto area = [](const wxRect& r) { return r.width * r.height; };
            if (best < 0 || area(boxes_[f].dip) < area(boxes_[best].dip)) {
                best = static_cast<int>(f);
            }
        }
        boxes_[i].parent = best;
    }
}

bool PageLayout::IsAncestor(int ancestor, int box) const {
    for (int p = boxes_[box].parent; p >= 0; p = boxes_[p].parent) {
        if (p == ancestor) return true;
    }
    return false;
}

int PageLayout::ChildOfCommonParent(int a, int b) const {
    for (int t = b; t >= 0; t = boxes_[t].parent) {
        const int parent = boxes_[t].parent;
        if (parent < 0 || IsAncestor(parent, a)) return t;
    }
    return b;
}

void PageLayout::Shift(int box, int dx) {
    boxes_[box].dx += dx;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (IsAncestor(box, static_cast<int>(i))) boxes_[i].dx += dx;
    }
}

int PageLayout::ShiftAt(int y) const {
    int shift = 0;
    for (const DownPush& push : down_) {
        if (push.y <= y) shift += push.by;
    }
    return shift;
}

wxRect PageLayout::Extent(int index) const {
    const Box& box = boxes_[index];
    if (box.frame) return box.rect.Union(CaptionOf(index));
    if (box.label == nullptr) return box.rect;
    const wxRect label(box.rect.x - labelGap_ - box.labelSize.x,
                       box.rect.y + (box.rect.height - box.labelSize.y) / 2, box.labelSize.x,
                       box.labelSize.y);
    return box.rect.Union(label);
}

wxRect PageLayout::CaptionOf(int frame) const {
    return CaptionRect(boxes_[frame].rect, boxes_[frame].captionSize, scale_);
}

void PageLayout::Place(int index) {
    Box& box = boxes_[index];
    int y = box.orig.y;
    if (box.growUpTop >= 0) {
        y = std::max(static_cast<int>(box.growUpTop * scale_ + 0.5),
                     Bottom(box.orig) - box.size.y);
    }
    box.rect = wxRect(box.orig.x + box.dx, y + ShiftAt(box.orig.y), box.size.x, box.size.y);
    if (box.centredOn >= 0) {
        const wxRect& other = boxes_[box.centredOn].rect;
        box.rect.y = other.y + (other.height - box.rect.height) / 2;
    }
}

void PageLayout::GrowFrames() {
    // Inner frames first: an outer one holds them as they have grown.
    std::vector<int> frames;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i].frame) frames.push_back(static_cast<int>(i));
    }
    std::sort(frames.begin(), frames.end(), [this](int a, int b) {
        return boxes_[a].dip.width * boxes_[a].dip.height <
               boxes_[b].dip.width * boxes_[b].dip.height;
    });
    for (int f : frames) {
        Box& frame = boxes_[f];
        const int left = frame.orig.x + frame.dx;
        const int top = frame.orig.y + ShiftAt(frame.orig.y);
        int right = End(frame.orig) + frame.dx;
        int bottom = Bottom(frame.orig) + ShiftAt(Bottom(frame.orig) - 1);
        frame.rect = wxRect(left, top, right - left, bottom - top);
        right = std::max(right, End(CaptionOf(f)) + margin_ + labelGap_);
        for (size_t i = 0; i < boxes_.size(); ++i) {
            if (boxes_[i].parent != f) continue;
            const wxRect extent = Extent(static_cast<int>(i));
            right = std::max(right, End(extent) + margin_);
            bottom = std::max(bottom, Bottom(extent) + margin_);
        }
        frame.rect = wxRect(left, top, right - left, bottom - top);
    }
}

bool PageLayout::PushRight() {
    const int n = static_cast<int>(boxes_.size());
    const auto push = [this, n](int t, int by) {
        // The boxes drawn in the same column of the same frame go along.
        const Box moved = boxes_[t];
        for (int s = 0; s < n; ++s) {
            if (s == t || boxes_[s].parent != moved.parent) continue;
            if (boxes_[s].frame == moved.frame && boxes_[s].orig.x == moved.orig.x) Shift(s, by);
        }
        Shift(t, by);
    };
    for (int b = 0; b < n; ++b) {
        // Inside its frame (or the page), clear of the left edge.
        const int parent = boxes_[b].parent;
        const int edge = parent >= 0 ? boxes_[parent].rect.x + margin_ : margin_;
        const int lack = edge - Extent(b).x;
        if (lack > 0) {
            push(b, lack);
            return true;
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const Box& left = boxes_[a];
            const Box& right = boxes_[b];
            if (a == b || IsAncestor(a, b) || IsAncestor(b, a)) continue;
            // Side by side in the table: a frame only when it ends before.
            if (left.orig.x >= right.orig.x) continue;
            if (left.frame && End(left.orig) > right.orig.x) continue;
            const wxRect la = Extent(a);
            const wxRect rb = Extent(b);
            if (!OverlapY(la, rb)) continue;
            const int lack = End(la) + gap_ - rb.x;
            if (lack <= 0) continue;
            const int t = ChildOfCommonParent(a, b);
            // A frame that starts left of the other box shares its row only by
            // its edge: nothing to push sideways.
            if (boxes_[t].orig.x <= left.orig.x) continue;
            push(t, lack);
            return true;
        }
    }
    return false;
}

std::vector<wxRect> PageLayout::TopParts(int index, bool underFrame) const {
    const Box& box = boxes_[index];
    if (box.frame) return {underFrame ? Extent(index) : CaptionOf(index)};
    if (box.label == nullptr) return {box.rect};
    const wxRect extent = Extent(index);
    return {box.rect, wxRect(extent.x, box.rect.y + (box.rect.height - box.labelSize.y) / 2,
                             box.labelSize.x, box.labelSize.y)};
}

bool PageLayout::PushDown() {
    const int n = static_cast<int>(boxes_.size());
    // How far `lower` has to go down to clear `upper`, where they share columns.
    const auto lackBelow = [this](const std::vector<wxRect>& upper,
                                  const std::vector<wxRect>& lower) {
        int lack = 0;
        for (const wxRect& u : upper) {
            for (const wxRect& l : lower) {
                if (OverlapX(u, l)) lack = std::max(lack, Bottom(u) + gap_ - l.y);
            }
        }
        return lack;
    };
    // A frame's caption stays clear of what the frame holds; it may touch it.
    for (int f = 0; f < n; ++f) {
        if (!boxes_[f].frame) continue;
        const wxRect caption = CaptionOf(f);
        for (int b = 0; b < n; ++b) {
            if (!IsAncestor(f, b) || boxes_[b].orig.y <= boxes_[f].orig.y) continue;
            const int lack = lackBelow({caption}, TopParts(b, false)) - gap_;
            if (lack > 0) {
                down_.push_back({boxes_[b].orig.y, lack});
                return true;
            }
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const Box& upper = boxes_[a];
            const Box& lower = boxes_[b];
            if (a == b || IsAncestor(a, b) || IsAncestor(b, a)) continue;
            if (upper.orig.y >= lower.orig.y) continue;
            if (upper.frame && Bottom(upper.orig) > lower.orig.y) continue;
            // A frame above: its bottom edge. A frame below: its caption, and
            // its whole top edge only under another frame (a top edge may run
            // behind the controls of the row above, as drawn).
            const std::vector<wxRect> above =
                upper.frame ? std::vector<wxRect>{upper.rect} : TopParts(a, false);
            const int lack = lackBelow(above, TopParts(b, upper.frame));
            if (lack > 0) {
                down_.push_back({lower.orig.y, lack});
                return true;
            }
        }
    }
    return false;
}

wxSize PageLayout::Apply(wxWindow* page, const wxPoint& origin) {
    scale_ = page->FromDIP(1000) / 1000.0;
    gap_ = page->FromDIP(kGap);
    labelGap_ = page->FromDIP(kLabelGap);
    margin_ = page->FromDIP(kMargin);
    for (Box& box : boxes_) {
        Measure(page, box);
        box.dx = 0;
    }
    FindParents();
    down_.clear();
    const int n = static_cast<int>(boxes_.size());
    for (int round = 0; round < kMaxRounds; ++round) {
        for (int i = 0; i < n; ++i) {
            if (!boxes_[i].frame) Place(i);
        }
        GrowFrames();
        if (!PushRight() && !PushDown()) break;
    }

    background_ = BackgroundLayout();
    wxSize extent;
    for (int i = 0; i < n; ++i) {
        const Box& box = boxes_[i];
        const wxRect all = Extent(i);
        extent.x = std::max(extent.x, End(all));
        extent.y = std::max(extent.y, Bottom(all));
        if (box.frame) {
            background_.groups.push_back({box.rect, box.caption, CaptionOf(i)});
            continue;
        }
        if (box.well != WellKind::None) background_.wells.push_back({box.well, box.rect});
        if (box.window != nullptr) {
            box.window->SetSize(wxRect(box.rect.GetPosition() + origin, box.rect.GetSize()));
        }
        if (box.label != nullptr) {
            const wxRect label = Extent(i);
            box.label->SetSize(wxRect(wxPoint(label.x, box.rect.y + (box.rect.height -
                                                                      box.labelSize.y) / 2) +
                                          origin,
                                      box.labelSize));
        }
#ifdef __WXMSW__
        // A label or a check box is drawn on a ground of its own there: the
        // ground it sits on, inside a frame or on the page.
        const wxColour ground = box.parent >= 0 ? GroupFill() : PageBlue();
        for (wxWindow* text : {box.window, box.label}) {
            if (dynamic_cast<wxStaticText*>(text) || dynamic_cast<wxCheckBox*>(text)) {
                text->SetBackgroundColour(ground);
            }
        }
#endif
    }
    const int pageMargin = page->FromDIP(kPageMargin);
    return wxSize(extent.x + pageMargin, extent.y + pageMargin);
}
