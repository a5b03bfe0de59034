// The painted frames of every page against the controls placed over them, in
// English, German and French: no frame caption may run behind a control or a
// label. The captions' widths change with the language and GTK's controls are
// taller than the pages were drawn for, so both are measured, not assumed.
#include "images/page_background.h"
#include "tests/gui/page_test_support.h"

#include <wx/translation.h>

#include <vector>

namespace {

enum { kDevicesPage = 0 };

std::vector<BackgroundLayout> drawn;

class PageFramesTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        pageBackgroundObserver = [](const BackgroundLayout& layout) { drawn.push_back(layout); };
        OpenAfterFirstRefresh(kDevicesPage);
    }
    static void TearDownTestSuite() {
        pageBackgroundObserver = nullptr;
        MainWindowTest::TearDownTestSuite();
    }
};

// Loads the catalogue of `language` for the texts measured from now on.
void UseLanguage(const wxString& language) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(".");
    auto* translations = new wxTranslations;
    if (language != "en") {
        translations->SetLanguage(language);
        translations->AddCatalog("Varimesh");
    }
    wxTranslations::Set(translations);  // takes ownership
}

}  // namespace

TEST_F(PageFramesTest, NoCaptionRunsBehindAControlOrALabelInAnyLanguage) {
    // The five pages with a painted background (the Devices page has none).
    ASSERT_GE(drawn.size(), 4u);
    for (const char* language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        UseLanguage(language);
        if (wxString(language) != "en") {
            ASSERT_NE(wxGetTranslation("Device option"), "Device option") << "catalogue missing";
        }
        for (const BackgroundLayout& layout : drawn) {
            for (const BackgroundGroup& group : layout.groups) {
                const wxRect caption = CaptionRect(group);
                SCOPED_TRACE(wxGetTranslation(group.caption));
                for (const BackgroundWell& well : layout.wells) {
                    EXPECT_FALSE(caption.Intersects(well.rect))
                        << "caption " << caption.x << "," << caption.y << " " << caption.width << "x"
                        << caption.height << " behind the control at " << well.rect.x << ","
                        << well.rect.y << " " << well.rect.width << "x" << well.rect.height;
                }
                for (const BackgroundLabel& label : layout.labels) {
                    // The outer pixel rows of a text's box are line spacing:
                    // two boxes that only share one of those do not touch.
                    wxRect text = LabelRect(label);
                    text.Deflate(0, 1);
                    EXPECT_FALSE(caption.Intersects(text))
                        << "caption " << caption.y << "-" << caption.GetBottom() << " over the label \""
                        << wxGetTranslation(label.text) << "\" " << text.y << "-" << text.GetBottom();
                }
            }
        }
    }
    UseLanguage("en");
}
