// The laid-out pages with a painted background, built in English, German and
// French: no frame caption runs behind a control or a label, every control
// and label lies inside its frame and inside the page's scrolled area, no two
// overlap, and every text fits the control that shows it. The captions'
// widths and the labels change with the language, and the toolkit's controls
// and fonts with the screen's scale (ctest runs this binary again with the
// fonts at 150 % and with GTK's scale at 2), so all of it is measured.
#include "pages/page_device_options.h"
#include "pages/page_dnd.h"
#include "pages/page_firmware.h"
#include "pages/page_local_ftp.h"
#include "tests/gui/page_test_support.h"

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

enum { kDevicesPage = 0 };

class PageFramesTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { OpenAfterFirstRefresh(kDevicesPage); }
};

// Loads the catalogue of `language` for the pages built from now on.
void UseLanguage(const wxString& language) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(".");
    auto* translations = new wxTranslations;
    if (language != "en") {
        translations->SetLanguage(language);
        translations->AddCatalog("Varimesh");
    }
    wxTranslations::Set(translations);  // takes ownership
}

wxString Describe(const wxWindow* w) {
    wxString text = w->GetClassInfo()->GetClassName();
    const wxString label = w->GetLabel();
    if (!label.empty()) text += " \"" + label + "\"";
    const wxRect r = w->GetRect();
    return text + wxString::Format(" at %d,%d %dx%d", r.x, r.y, r.width, r.height);
}

std::string Str(const wxRect& r) {
    return wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height).ToStdString();
}

// The page's shown children, in page coordinates (unscrolled).
std::vector<std::pair<const wxWindow*, wxRect>> Shown(const ScaledPage* page) {
    std::vector<std::pair<const wxWindow*, wxRect>> shown;
    for (const wxWindow* child : page->GetChildren()) {
        if (!child->IsShown()) continue;
        wxRect r = child->GetRect();
        r.SetPosition(page->CalcUnscrolledPosition(r.GetPosition()));
        shown.emplace_back(child, r);
    }
    return shown;
}

// Text boxes carry a pixel row of line spacing at top and bottom: two that
// share only that do not touch.
wxRect Inner(const wxWindow* w, wxRect r) {
    if (dynamic_cast<const wxStaticText*>(w) != nullptr) r.Deflate(0, 1);
    return r;
}

void CheckPage(const ScaledPage* page) {
    const BackgroundLayout& background = page->GetBackground();
    ASSERT_FALSE(background.groups.empty());
    const auto shown = Shown(page);
    const wxRect area(wxPoint(0, 0), page->GetLaidOutSize());
    for (const auto& [window, rect] : shown) {
        SCOPED_TRACE(Describe(window));
        EXPECT_TRUE(area.Contains(rect)) << "outside the page's area " << Str(area);
        // The text is measured: a control shows its label whole.
        if (dynamic_cast<const wxStaticText*>(window) != nullptr ||
            dynamic_cast<const wxCheckBox*>(window) != nullptr ||
            dynamic_cast<const wxButton*>(window) != nullptr) {
            wxClientDC dc(const_cast<wxWindow*>(window));
            dc.SetFont(window->GetFont());
            const wxSize text =
                dc.GetMultiLineTextExtent(wxControl::RemoveMnemonics(window->GetLabel()));
            EXPECT_GE(rect.width, text.x) << "text cut";
            EXPECT_GE(rect.height, text.y) << "text cut";
        }
        for (const auto& [other, otherRect] : shown) {
            if (other <= window) continue;
            EXPECT_FALSE(Inner(window, rect).Intersects(Inner(other, otherRect)))
                << "overlaps " << Describe(other);
        }
        for (const BackgroundGroup& group : background.groups) {
            EXPECT_FALSE(group.captionRect.Intersects(Inner(window, rect)))
                << "caption \"" << group.caption << "\" " << Str(group.captionRect)
                << " runs behind it";
        }
    }
    for (const BackgroundGroup& group : background.groups) {
        SCOPED_TRACE(group.caption);
        EXPECT_TRUE(area.Contains(group.rect)) << Str(group.rect);
        EXPECT_LE(group.captionRect.GetRight(), group.rect.GetRight()) << "caption longer than its frame";
        // Every frame holds what starts inside it whole.
        for (const auto& [window, rect] : shown) {
            if (group.rect.Contains(rect.GetPosition())) {
                EXPECT_TRUE(group.rect.Contains(rect))
                    << Describe(window) << " runs out of the frame " << Str(group.rect);
            }
        }
        for (const BackgroundGroup& other : background.groups) {
            if (&other == &group) continue;
            EXPECT_FALSE(group.captionRect.Intersects(other.captionRect))
                << "caption over \"" << other.caption << "\"";
        }
    }
}

}  // namespace

TEST_F(PageFramesTest, EveryPageHoldsItsTextsInEveryLanguage) {
    const struct {
        const char* name;
        std::function<ScaledPage*(wxWindow*)> create;
    } pages[] = {
        {"Drag and Drop", [](wxWindow* parent) {
             return new NBpageDnD(parent, frame_->GetWorkbench());
         }},
        {"Device Options", [](wxWindow* parent) {
             return new NBpageDeviceOptions(parent, frame_->GetWorkbench());
         }},
        {"Firmware", [](wxWindow* parent) {
             return new NBpageFirmware(parent, frame_->GetWorkbench());
         }},
        {"Local FTP-server", [](wxWindow* parent) {
             return new NBpageLocalFTP(parent, frame_->GetWorkbench());
         }},
    };
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        if (wxString(language) != "en") {
            ASSERT_NE(wxGetTranslation("Device option"), "Device option") << "catalogue missing";
        }
        for (const auto& page : pages) {
            SCOPED_TRACE(page.name);
            ScaledPage* built = page.create(frame_->GetNotebook());
            PumpEvents();
            CheckPage(built);
            built->Destroy();
            PumpEvents();
        }
    }
    UseLanguage("en");
}

TEST_F(PageFramesTest, APageSmallerThanItsLayoutScrolls) {
    auto* page = new NBpageDeviceOptions(frame_->GetNotebook(), frame_->GetWorkbench());
    page->SetSize(page->FromDIP(wxSize(300, 200)));
    PumpEvents();
    int x = 0, y = 0;
    page->GetVirtualSize(&x, &y);
    EXPECT_EQ(wxSize(x, y), page->GetLaidOutSize());
    EXPECT_TRUE(page->HasScrollbar(wxVERTICAL));
    // Scrolled down, the controls follow: the last field stays where the
    // layout put it on the page.
    const wxPoint before = page->CalcUnscrolledPosition(page->GetFtpUserField()->GetPosition());
    page->Scroll(0, 10);
    PumpEvents();
    EXPECT_EQ(page->CalcUnscrolledPosition(page->GetFtpUserField()->GetPosition()), before);
    page->Destroy();
    PumpEvents();
}
