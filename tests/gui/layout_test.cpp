// Every page laid out in one language at one display scale, as the main
// window opens and at its smallest size: no control may lie outside the area
// its page shows or scrolls to, no text may be wider or taller than the
// control that holds it, no two controls may overlap, and every tab of the
// notebook must be visible. As the window opens, a page shows its whole width
// where the screen has room for it. At 100 % and 150 % the window's minimum
// size must also fit the screens technicians carry (1366x768 at 100 %,
// 1920x1080 at 150 %).
//
// The scale is the display's and must be set before the toolkit starts, so
// every language and scale runs in a process of its own:
//   layout_test --language=de --scale=150
// On Linux the runner sets GDK_DPI_SCALE (the font scale a desktop's text
// setting gives) or GDK_SCALE=2 for 200 %; on Windows, LogPixels in the Wine
// prefix. Texts are measured with the control's own font and checked against
// what the toolkit says the control needs around them, so the checks hold for
// any way the pages are laid out.
//
// Every fault names the language, the scale, the window size, the page and
// the control. The settings dialog is checked the same way.
#include "app/frame_placement.h"
#include "app/my_frame.h"
#include "app/settings_dialog.h"
#include "core/device_info.h"
#include "device/device_list_ctrl.h"
#include "pages/page_devices.h"
#include "settings/device_credentials.h"
#include "tests/gui/page_test_support.h"
#include "ui/scaled_page.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#include <commctrl.h>
#else
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// What this process lays out: from its command line.
struct Setting {
    wxString language = "en";
    int scale = 100;  // percent
};

Setting TheSetting() {
    Setting setting;
    for (int i = 1; i < wxTheApp->argc; ++i) {
        const wxString arg = wxTheApp->argv[i];
        wxString value;
        long scale = 0;
        if (arg.StartsWith("--language=", &value)) setting.language = value;
        if (arg.StartsWith("--scale=", &value) && value.ToLong(&scale)) setting.scale = int(scale);
    }
    return setting;
}

// The screens the window must fit: their work area (the screen less the
// task bar) in pixels at a scale.
struct Screen {
    int scale;
    wxSize workArea;
    const char* name;
};
const Screen kScreens[] = {
    {100, wxSize(1366, 728), "1366x768 at 100 %"},
    {150, wxSize(1920, 1035), "1920x1080 at 150 %"},
};
// A window's title bar and side borders at 100 %, for a run whose window has
// none (no window manager under Xvfb); scaled with the display.
constexpr int kTitleBarHeight = 31;
constexpr int kBorderWidth = 8;

// The generic list control (GTK) draws a cell's text 8 pixels short of its
// column's right edge and an image 5 pixels before the text; a header's text
// has 6 pixels on each side (and an image 2 pixels after it). The Windows
// list view keeps about as much around both.
#ifdef _WIN32
constexpr int kCellMargin = 12;
constexpr int kHeaderMargin = 12;
#else
constexpr int kCellMargin = 8;
constexpr int kHeaderMargin = 12;
#endif
constexpr int kCellImageMargin = 5;
constexpr int kHeaderImageMargin = 2;

wxString Slug(wxString text) {
    text.Replace(" ", "-");
    return text;
}

wxString Joined(const wxArrayString& parts) {
    wxString text;
    for (const wxString& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

wxString SizeText(const wxSize& size) { return wxString::Format("%dx%d", size.x, size.y); }

wxString RectText(const wxRect& r) {
    return wxString::Format("%dx%d at (%d, %d)", r.width, r.height, r.x, r.y);
}

// A control as a user would name it: its kind and its text, value or name.
wxString Describe(wxWindow* window) {
    wxString kind = window->GetClassInfo()->GetClassName();
    wxString text;
    if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
        kind = "check box";
        text = box->GetLabelText();
    } else if (auto* button = dynamic_cast<wxButton*>(window)) {
        kind = "button";
        text = button->GetLabelText();
    } else if (auto* label = dynamic_cast<wxStaticText*>(window)) {
        kind = "label";
        text = label->GetLabelText();
    } else if (auto* frame = dynamic_cast<wxStaticBox*>(window)) {
        kind = "group";
        text = frame->GetLabelText();
    } else if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
        kind = "text field";
        if (!field->HasFlag(wxTE_PASSWORD)) text = field->GetValue();
    } else if (auto* combo = dynamic_cast<wxComboBox*>(window)) {
        kind = "combo box";
        text = combo->GetValue();
    } else if (auto* choice = dynamic_cast<wxChoice*>(window)) {
        kind = "choice";
        text = choice->GetStringSelection();
    } else if (dynamic_cast<wxListCtrl*>(window) != nullptr) {
        kind = "list";
    } else if (dynamic_cast<wxTreeCtrl*>(window) != nullptr) {
        kind = "tree";
    } else if (dynamic_cast<wxStaticBitmap*>(window) != nullptr) {
        kind = "picture";
    }
    wxString name = kind;
    if (!text.empty()) name += " \"" + text + "\"";
    if (window->GetName() != "" && text.empty()) name += " (" + window->GetName() + ")";
    return name;
}

// Windows whose children the checks walk: the frame, panels, books and
// group boxes; a control's own parts (a list's header, a combo box's entry)
// are its business.
bool IsContainer(wxWindow* window) {
    if (dynamic_cast<wxStaticBox*>(window) != nullptr) return true;
    if (dynamic_cast<wxBookCtrlBase*>(window) != nullptr) return true;
    return dynamic_cast<wxControl*>(window) == nullptr;
}

// The area, in screen pixels, a child of `parent` must lie in: the client
// area, or the whole scrollable area when the parent scrolls and can scroll
// that way.
wxRect ChildArea(wxWindow* parent, wxString* why) {
    if (dynamic_cast<wxStaticBox*>(parent) != nullptr ||
        dynamic_cast<wxBookCtrlBase*>(parent) != nullptr) {
        *why = "its parent";
        return parent->GetScreenRect();
    }
    const wxPoint origin = parent->ClientToScreen(wxPoint(0, 0));
    wxRect area(origin, parent->GetClientSize());
    *why = "the visible area " + SizeText(area.GetSize());
    if (auto* scrolled = dynamic_cast<wxScrollHelperBase*>(parent)) {
        int unitX = 0, unitY = 0;
        scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxSize virtualSize = parent->GetVirtualSize();
        const wxPoint start = parent->ClientToScreen(scrolled->CalcScrolledPosition(wxPoint(0, 0)));
        // Only a direction the parent scrolls in reaches beyond what it shows.
        if (unitX > 0) {
            area.x = start.x;
            area.width = std::max(area.width, virtualSize.x);
        }
        if (unitY > 0) {
            area.y = start.y;
            area.height = std::max(area.height, virtualSize.y);
        }
        if (unitX > 0 || unitY > 0) *why = "the scrollable area " + SizeText(area.GetSize());
    }
    return area;
}

class Checker {
public:
    explicit Checker(const wxString& where) : where_(where) {}

    // A fault of the window's own parts (the notebook, the banner) is told
    // once, not again for every page.
    void Fault(const wxString& page, wxWindow* control, const wxString& text) {
        if (!told_.insert(std::make_pair(control, text)).second) return;
        ADD_FAILURE() << where_ << ", page \"" << page << "\": " << text;
    }

    // The children of `parent` and, below it, of every container.
    void Walk(const wxString& page, wxWindow* parent) {
        wxString why;
        const wxRect area = ChildArea(parent, &why);
        std::vector<wxWindow*> shown;
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShownOnScreen()) continue;
            // A frame's bars sit outside its client area by design.
            if (auto* frame = dynamic_cast<wxFrame*>(parent)) {
                if (child == frame->GetMenuBar() || child == frame->GetStatusBar() ||
                    child == frame->GetToolBar())
                    continue;
            }
            // GTK keeps the pages that are not selected "shown".
            auto* book = dynamic_cast<wxBookCtrlBase*>(parent);
            if (book != nullptr && book->FindPage(child) != wxNOT_FOUND &&
                child != book->GetCurrentPage())
                continue;
            shown.push_back(child);
            const wxRect rect = PlaceOf(child);
            if (!area.Contains(rect)) {
                Fault(page, child, Describe(child) + " (" + RectText(rect) + ") lies " +
                                Beyond(rect, area) + " outside " + why + " of " +
                                Describe(parent) + " (" + RectText(area) + ")");
            }
            CheckText(page, child);
            if (IsContainer(child)) Walk(page, child);
        }
        CheckOverlaps(page, shown);
    }

    // Every tab's title shown in full, none behind scroll arrows.
    void CheckTabs(wxBookCtrlBase* book) {
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            wxString problem = TabProblem(book, i);
            if (!problem.empty()) Fault(book->GetPageText(i), book, "its tab " + problem);
        }
    }

private:
    // Where the parent put a child, on the screen.
    static wxRect PlaceOf(wxWindow* child) {
#ifdef _WIN32
        // Wine reports the screen position of a list view (sunken edge) 2 px
        // right of and below the place its parent gave it, while its place in
        // the parent is right: measure from the parent's client area.
        return wxRect(child->GetParent()->ClientToScreen(child->GetPosition()), child->GetSize());
#else
        return child->GetScreenRect();
#endif
    }

    static wxString Beyond(const wxRect& rect, const wxRect& area) {
        wxArrayString sides;
        if (rect.GetLeft() < area.GetLeft())
            sides.push_back(wxString::Format("%d px left", area.GetLeft() - rect.GetLeft()));
        if (rect.GetRight() > area.GetRight())
            sides.push_back(wxString::Format("%d px right", rect.GetRight() - area.GetRight()));
        if (rect.GetTop() < area.GetTop())
            sides.push_back(wxString::Format("%d px above", area.GetTop() - rect.GetTop()));
        if (rect.GetBottom() > area.GetBottom())
            sides.push_back(wxString::Format("%d px below", rect.GetBottom() - area.GetBottom()));
        return Joined(sides);
    }

    // The size a label needs, measured by a twin that fits its text exactly
    // (a button's best size has a minimum width that is no text's need).
    static wxSize ButtonNeeds(wxButton* button) {
        auto* twin = new wxButton(button->GetParent(), wxID_ANY, button->GetLabel(),
                                  wxPoint(-10000, -10000), wxDefaultSize, wxBU_EXACTFIT);
        twin->SetFont(button->GetFont());
        const wxBitmap bitmap = button->GetBitmap();
        if (bitmap.IsOk()) twin->SetBitmap(bitmap, wxLEFT);
        twin->InvalidateBestSize();
        wxSize needs = twin->GetBestSize();
        twin->Destroy();
        // A picture button shows no text; its picture sets the need.
        if (button->GetLabel().empty() && bitmap.IsOk()) needs = bitmap.GetSize();
        return needs;
    }

    void Needs(const wxString& page, wxWindow* control, const wxSize& needs,
               const wxString& what) {
        const wxSize has = control->GetSize();
        if (has.x < needs.x || has.y < needs.y) {
            wxArrayString shortBy;
            if (has.x < needs.x) shortBy.push_back(wxString::Format("%d px too narrow", needs.x - has.x));
            if (has.y < needs.y) shortBy.push_back(wxString::Format("%d px too low", needs.y - has.y));
            Fault(page, control, Describe(control) + " is " + SizeText(has) + ", " + what +
                                     " needs " + SizeText(needs) + " (" +
                                     Joined(shortBy) + ")");
        }
    }

    // A field's value: as wide as the toolkit says a field needs for that
    // text; as tall as one line of it (GTK's own answer for the height counts
    // the entry's margins twice).
    void FieldNeeds(const wxString& page, wxWindow* control, const wxSize& forText,
                    const wxString& text) {
        const wxSize extent = control->GetTextExtent(text.empty() ? wxString("Xg") : text);
        Needs(page, control, wxSize(text.empty() ? 0 : forText.x, extent.y + 2), "its value");
    }

    void CheckText(const wxString& page, wxWindow* control) {
        if (auto* button = dynamic_cast<wxButton*>(control)) {
            Needs(page, control, ButtonNeeds(button), "its text");
        } else if (dynamic_cast<wxCheckBox*>(control) != nullptr ||
                   dynamic_cast<wxRadioButton*>(control) != nullptr ||
                   dynamic_cast<wxStaticBitmap*>(control) != nullptr) {
            control->InvalidateBestSize();
            Needs(page, control, control->GetBestSize(), "its text");
        } else if (auto* label = dynamic_cast<wxStaticText*>(control)) {
            if (label->GetLabel().empty()) return;
            label->InvalidateBestSize();
            Needs(page, control, label->GetBestSize(), "its text");
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(control)) {
            // A field of several lines scrolls; a masked one shows no text.
            if (field->IsMultiLine() || field->HasFlag(wxTE_PASSWORD)) return;
            const wxString value = field->GetValue();
            FieldNeeds(page, control, field->GetSizeFromTextSize(field->GetTextExtent(value).x),
                       value);
        } else if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
            // Measured for the text shown, not for the longest entry.
            const wxString value = combo->GetValue();
            FieldNeeds(page, control, combo->GetSizeFromTextSize(combo->GetTextExtent(value).x),
                       value);
        } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
            const wxString value = choice->GetStringSelection();
            FieldNeeds(page, control,
                       choice->GetSizeFromTextSize(choice->GetTextExtent(value).x), value);
        } else if (auto* list = dynamic_cast<wxListCtrl*>(control)) {
            CheckColumns(page, list);
        }
    }

    static int ImageWidth(wxListCtrl* list, int image) {
        if (image < 0) return 0;
        wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
        int width = 0, height = 0;
        if (images == nullptr || !images->GetSize(image, width, height)) return 0;
        return width;
    }

    // The Windows list view hands back a column's image index (0) even for a
    // heading that shows none: only a heading formatted with an image has one.
    static bool HeadingShowsImage(wxListCtrl* list, int column, const wxListItem& header) {
        if (header.GetImage() < 0) return false;
#ifdef _WIN32
        LVCOLUMN format = {};
        format.mask = LVCF_FMT;
        if (!ListView_GetColumn(static_cast<HWND>(list->GetHandle()), column, &format))
            return false;
        return (format.fmt & LVCFMT_IMAGE) != 0;
#else
        (void)list;
        (void)column;
        return true;
#endif
    }

    // Column titles and cells in full.
    void CheckColumns(const wxString& page, wxListCtrl* list) {
        if (!list->InReportView()) return;
        wxFont headerFont = list->GetFont();
        for (wxWindow* part : list->GetChildren()) {
            // The generic list's header draws with its own font.
            if (wxString(part->GetClassInfo()->GetClassName()).Contains("Header"))
                headerFont = part->GetFont();
        }
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            wxListItem header;
            header.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            list->GetColumn(column, header);
            const int width = list->GetColumnWidth(column);
            int titleNeeds = 0;
            list->GetTextExtent(header.GetText(), &titleNeeds, nullptr, nullptr, nullptr,
                                &headerFont);
            titleNeeds += kHeaderMargin;
            if (HeadingShowsImage(list, column, header))
                titleNeeds += ImageWidth(list, header.GetImage()) + kHeaderImageMargin;
            if (!header.GetText().empty() && width < titleNeeds) {
                Fault(page, list, wxString::Format("%s: column \"%s\" is %d px wide, its title needs %d",
                                             Describe(list), header.GetText(), width, titleNeeds));
            }
            for (long row = 0; row < list->GetItemCount(); ++row) {
                wxListItem cell;
                cell.SetId(row);
                cell.SetColumn(column);
                cell.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
                if (!list->GetItem(cell)) continue;
                const bool text = !cell.GetText().empty();
                const bool image = cell.GetImage() >= 0;
                if (!text && !image) continue;
                // A symbol alone needs its own width (its picture has a
                // transparent edge); a text needs its margin.
                int needs = image ? ImageWidth(list, cell.GetImage()) : 0;
                if (text) needs += list->GetTextExtent(cell.GetText()).x + kCellMargin;
                if (text && image) needs += kCellImageMargin;
                if (width < needs) {
                    Fault(page, list, wxString::Format(
                                    "%s: row %ld of column \"%s\" (\"%s\") needs %d px, the column "
                                    "is %d",
                                    Describe(list), row + 1, header.GetText(), cell.GetText(),
                                    needs, width));
                }
            }
        }
    }

    // Two controls side by side must not cover each other; a group box
    // holds a control wholly or not at all.
    void CheckOverlaps(const wxString& page, const std::vector<wxWindow*>& shown) {
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                wxWindow* a = shown[i];
                wxWindow* b = shown[j];
                const wxRect ra = PlaceOf(a);
                const wxRect rb = PlaceOf(b);
                if (!ra.Intersects(rb)) continue;
                const bool aGroup = dynamic_cast<wxStaticBox*>(a) != nullptr;
                const bool bGroup = dynamic_cast<wxStaticBox*>(b) != nullptr;
                if ((aGroup && ra.Contains(rb) && !bGroup) || (bGroup && rb.Contains(ra) && !aGroup))
                    continue;
                const wxRect both = ra.Intersect(rb);
                Fault(page, a, Describe(a) + " " + RectText(ra) + " and " + Describe(b) + " " +
                                RectText(rb) + " overlap by " + SizeText(both.GetSize()));
            }
        }
    }

    static wxString TabProblem(wxBookCtrlBase* book, size_t index) {
#ifdef _WIN32
        RECT tab;
        if (!TabCtrl_GetItemRect(static_cast<HWND>(book->GetHandle()), int(index), &tab))
            return "has no place in the tab row";
        const int width = book->GetClientSize().x;
        if (tab.left < 0 || tab.right > width)
            return wxString::Format("lies beyond the tab row (%ld-%ld of %d px)", tab.left,
                                    tab.right, width);
        return "";
#else
        // GTK's own calls, found at run time in the toolkit the program
        // already loaded (the build has no GTK headers): a notebook whose
        // tabs do not fit hides some behind scroll arrows.
        using Widget = void*;
        static auto nthPage = reinterpret_cast<Widget (*)(Widget, int)>(
            dlsym(RTLD_DEFAULT, "gtk_notebook_get_nth_page"));
        static auto tabLabel = reinterpret_cast<Widget (*)(Widget, Widget)>(
            dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
        static auto childVisible = reinterpret_cast<int (*)(Widget)>(
            dlsym(RTLD_DEFAULT, "gtk_widget_get_child_visible"));
        static auto mapped =
            reinterpret_cast<int (*)(Widget)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
        static auto allocatedWidth = reinterpret_cast<int (*)(Widget)>(
            dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
        static auto preferredWidth = reinterpret_cast<void (*)(Widget, int*, int*)>(
            dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
        if (!nthPage || !tabLabel || !childVisible || !mapped || !allocatedWidth ||
            !preferredWidth)
            return "cannot be checked (no GTK)";
        Widget notebook = book->GetHandle();
        Widget label = tabLabel(notebook, nthPage(notebook, int(index)));
        if (label == nullptr) return "has no title";
        if (!childVisible(label) || !mapped(label)) return "is hidden behind the tab row's arrows";
        int minimum = 0;
        preferredWidth(label, &minimum, nullptr);
        if (allocatedWidth(label) < minimum)
            return wxString::Format("title is cut (%d of %d px)", allocatedWidth(label), minimum);
        return "";
#endif
    }

    wxString where_;
    std::set<std::pair<wxWindow*, wxString>> told_;
};

// Lets a change of size or page settle: the window has the size asked for
// (when one was), the page shown has its place, and the toolkit has nothing
// left to do (GTK allocates sizes from its event loop).
void Settle(MyFrame* frame, const wxSize& expected) {
    const auto settled = [&] {
        if (expected != wxDefaultSize && frame->GetSize() != expected) return false;
        const wxNotebook* book = frame->GetNotebook();
        const wxWindow* page = book->GetCurrentPage();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        // GTK hands the notebook's new size to its pages on a later frame
        // than the window's: a page is settled once it lies inside its book
        // (one that cannot shrink stays outside and is reported as such).
        const auto fitted = [&] {
            const wxSize area = book->GetClientSize();
            return page->GetSize().x <= area.x && page->GetSize().y <= area.y;
        };
        return page != nullptr && page->GetSize().x > 0 && fitted() &&
               (loop == nullptr || !loop->Pending());
    };
    WaitFor(settled, 5000);
    frame->Layout();
    WaitFor(settled, 5000);
}

class LayoutTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        setting_ = TheSetting();
        UseLanguage(setting_.language);
        OpenAfterFirstRefresh(0);
        ASSERT_NE(frame_, nullptr);
        ASSERT_TRUE(WaitFor(
            [] {
                const DeviceInfo* device = Site().devices.Find(Site().selectedSerial);
                return device != nullptr && device->chipIniLoaded && Site().localFtpServerFound;
            },
            10000))
            << "the first refresh left no current device with CHIP.INI, or no local server";
        ASSERT_EQ(frame_->GetNotebook()->GetPageCount(), 5u) << "the Local FTP-server page";
    }

    // Loads the catalogue before the window is built; no silent English.
    static void UseLanguage(const wxString& language) {
        if (language == "en") return;
        static wxLocale locale;
        ASSERT_TRUE(locale.Init(language == "de" ? wxLANGUAGE_GERMAN : wxLANGUAGE_FRENCH,
                                wxLOCALE_LOAD_DEFAULT))
            << "system locale for " << language << " missing (scripts/setup.sh)";
        wxLocale::AddCatalogLookupPathPrefix(".");
        // Under Wine the binary starts in its own folder, below the build's.
        wxLocale::AddCatalogLookupPathPrefix("..");
        ASSERT_TRUE(locale.AddCatalog("Varimesh")) << "no catalogue for " << language;
    }

    static wxString Where(const wxString& size) {
        return wxString::Format("[%s %d %%, window %s]", setting_.language, setting_.scale, size);
    }

    // As the window opens, the page shown fits its width where the screen
    // left the window room to grow: nobody should have to scroll sideways
    // to reach a button at a larger scale or in a longer language.
    static void CheckWholeWidth(Checker& checker, const wxString& page) {
        if (frame_->GetSize().x >= WorkAreaAt(frame_->GetScreenPosition()).width) return;
        wxWindow* shown = frame_->GetNotebook()->GetCurrentPage();
        int needs = 0;
        int has = 0;
        wxWindow* where = shown;
        if (auto* scaled = dynamic_cast<ScaledPage*>(shown)) {
            needs = scaled->GetLaidOutSize().x;
            has = shown->GetClientSize().x;
        } else if (auto* devices = dynamic_cast<NBpageDevices*>(shown)) {
            wxListCtrl* list = devices->GetDeviceList();
            for (int column = 0; column < list->GetColumnCount(); ++column)
                needs += list->GetColumnWidth(column);
            has = list->GetClientSize().x;
            where = list;
        }
        if (needs > has) {
            checker.Fault(page, where,
                          wxString::Format("%s needs %d px of width and shows %d: it opens "
                                           "scrolled sideways though the screen has room",
                                           Describe(where), needs, has));
        }
    }

    // Shows every page in turn and checks it, the tab row and the window.
    static void CheckEveryPage(const wxString& size, bool asOpened) {
        Checker checker(Where(size));
        wxNotebook* book = frame_->GetNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i) {
            ShowPage(int(i));
            Settle(frame_, wxDefaultSize);
            const wxString page = book->GetPageText(i);
            // The page itself inside the window, then everything on it.
            checker.Walk(page, frame_);
            // Which tabs the row hides depends on the page shown.
            checker.CheckTabs(book);
            if (asOpened) CheckWholeWidth(checker, page);
            Screenshot(size, i);
        }
        ShowPage(0);
    }

    // With VARIMESH_SCREENSHOT_DIR set: <dir>/layout_<page>_<lang>_<scale>_<size>.png
    // of the window, for a person to look at.
    static void Screenshot(const wxString& size, size_t page) {
        const char* dir = std::getenv("VARIMESH_SCREENSHOT_DIR");
        if (dir == nullptr || *dir == '\0') return;
        const wxString path = wxString::Format("%s/layout_%d_%s_%d_%s.png", dir, int(page),
                                               setting_.language, setting_.scale,
                                               Slug(size.BeforeFirst(',')));
        frame_->Refresh();
        frame_->Update();
#ifdef _WIN32
        // Under Wine there is no import to start: the window is copied from
        // the screen and kept as a bitmap (this build of the library has no
        // PNG writer; the screenshot script converts it).
        PumpFor(300);
        const wxRect r = frame_->GetScreenRect();
        wxBitmap shot(r.width, r.height, 24);
        {
            wxScreenDC screen;
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
        }
        EXPECT_TRUE(shot.SaveFile(path.BeforeLast('.') + ".bmp", wxBITMAP_TYPE_BMP)) << path;
#else
        ASSERT_TRUE(SaveScreenshot(path)) << path;
        const wxRect r = frame_->GetScreenRect();
        const wxString crop = wxString::Format("convert \"%s\" -crop %dx%d+%d+%d +repage \"%s\"",
                                               path, r.width, r.height, r.x, r.y, path);
        EXPECT_EQ(wxExecute(crop, wxEXEC_SYNC), 0) << crop;
#endif
    }

    inline static Setting setting_;
};

}  // namespace

TEST_F(LayoutTest, EveryPageHoldsAtTheSizeTheWindowOpensWith) {
    Settle(frame_, wxDefaultSize);
    CheckEveryPage("as opened, " + SizeText(frame_->GetSize()), true);
}

TEST_F(LayoutTest, EveryPageHoldsAtTheSmallestSizeOfTheWindow) {
    if (!frame_->HasFlag(wxRESIZE_BORDER)) {
        GTEST_SKIP() << "the window cannot be resized: its one size is checked as opened";
    }
    const wxSize minimum = frame_->GetMinSize();
    ASSERT_TRUE(minimum.x > 0 && minimum.y > 0)
        << Where("") << " the window has no minimum size: it can be made too small to use";
    frame_->SetSize(minimum);
    Settle(frame_, minimum);
    CheckEveryPage("at its minimum, " + SizeText(frame_->GetSize()), false);
}

TEST_F(LayoutTest, MinimumSizeFitsTheScreensTechniciansUse) {
    const Screen* screen = nullptr;
    for (const Screen& s : kScreens) {
        if (s.scale == setting_.scale) screen = &s;
    }
    if (screen == nullptr) GTEST_SKIP() << "no screen of this scale to fit";
    const wxString where = Where(SizeText(frame_->GetSize()));
    EXPECT_TRUE(frame_->HasFlag(wxRESIZE_BORDER))
        << where << " the window cannot be resized, so it cannot be fitted to a " << screen->name
        << " screen";
    wxSize smallest = frame_->HasFlag(wxRESIZE_BORDER) ? frame_->GetMinSize() : frame_->GetSize();
    if (smallest.x <= 0 || smallest.y <= 0) smallest = frame_->GetSize();
    // What the window adds around its client area and menu bar; where the
    // run shows no decorations (no window manager), a title bar and borders
    // as Windows draws them are added.
    const wxSize outside = frame_->GetSize() - frame_->GetClientSize();
    wxSize decorations;
    if (outside.x == 0) {
        decorations = wxSize(2 * kBorderWidth, kTitleBarHeight + kBorderWidth) *
                      setting_.scale / 100;
    }
    const wxSize needs = smallest + decorations;
    EXPECT_TRUE(needs.x <= screen->workArea.x && needs.y <= screen->workArea.y)
        << where << " the window's smallest size " << SizeText(smallest) << " (with "
        << SizeText(decorations) << " of title bar and borders: " << SizeText(needs)
        << ") does not fit the work area " << SizeText(screen->workArea) << " of a "
        << screen->name << " screen";
}

// The settings dialog with its longest result of the log-in test shown: every
// control in place and uncut, and the whole dialog on the technician's screen.
TEST_F(LayoutTest, SettingsDialogHoldsWithItsLongestResult) {
    // Both passwords unread: the longest note below the log-in fields.
    Workbench bench = frame_->GetWorkbench();
    bench.ftpPasswordUnread = bench.shellPasswordUnread = true;
    SettingsDialog dialog(frame_, bench);
    EXPECT_TRUE(dialog.GetUnreadNote()->IsShown());
    LogInCheck check;
    check.ftp = DeviceFtpResult::NoClient;
    check.shell = SessionResult::UserRefused;
    dialog.ShowResult(LogInCheckText(check, "00100234 (198.18.0.100)"));
    dialog.Show();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    WaitFor([&] { return dialog.IsShownOnScreen() && (loop == nullptr || !loop->Pending()); },
            5000);
    const wxString where = Where("settings dialog " + SizeText(dialog.GetSize()));
    Checker checker(where);
    checker.Walk(dialog.GetTitle(), &dialog);
    const Screen* screen = nullptr;
    for (const Screen& s : kScreens) {
        if (s.scale == setting_.scale) screen = &s;
    }
    if (screen != nullptr) {
        EXPECT_TRUE(dialog.GetSize().x <= screen->workArea.x &&
                    dialog.GetSize().y <= screen->workArea.y)
            << where << " does not fit the work area " << SizeText(screen->workArea) << " of a "
            << screen->name << " screen";
    }
    const char* dir = std::getenv("VARIMESH_SCREENSHOT_DIR");
    if (dir != nullptr && *dir != '\0') {
        const wxString path = wxString::Format("%s/layout_settings_%s_%d.png", dir,
                                               setting_.language, setting_.scale);
        ASSERT_TRUE(SaveScreenshot(path)) << path;
    }
}
