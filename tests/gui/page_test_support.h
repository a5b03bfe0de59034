// Small helpers of the page tests: clicks and choices as a user makes them,
// the progress a procedure showed, and screenshots on request.
//
// Screenshots: with VARIMESH_SCREENSHOT_DIR set, SaveScreenshotFor("name")
// stores <dir>/name_<lang>.png (the main window only); VARIMESH_SCREENSHOT_LANG
// ("de", "fr", default "en") picks the language the window is built in
// (scripts/screenshots.sh sets both).
#pragma once

#include "app/my_frame.h"
#include "device/device_list_ctrl.h"
#include "device/device_selector_ui.h"
#include "pages/page_devices.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using ProgressLog = std::vector<std::pair<int, wxString>>;

inline std::vector<int> Values(const ProgressLog& log) {
    std::vector<int> values;
    for (const auto& step : log) values.push_back(step.first);
    return values;
}

// A refresh has ended once "Done." was shown at 100.
inline bool Done(const ProgressLog& log) {
    for (const auto& step : log) {
        if (step.first == 100 && step.second == _("Done.")) return true;
    }
    return false;
}

// A click on the button, handled (with everything it starts) before returning.
inline void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    PumpEvents();
}

// The user picks the entry with this text from the drop-down list.
inline bool SelectEntry(wxComboBox* combo, const wxString& text) {
    const int index = combo->FindString(text, true);
    if (index == wxNOT_FOUND) return false;
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    event.SetString(text);
    combo->ProcessWindowEvent(event);
    PumpEvents();
    return true;
}

inline std::vector<wxString> Entries(const wxComboBox* combo) {
    std::vector<wxString> entries;
    for (unsigned i = 0; i < combo->GetCount(); ++i) entries.push_back(combo->GetString(i));
    return entries;
}

inline wxString ScreenshotLanguage() {
    const char* lang = std::getenv("VARIMESH_SCREENSHOT_LANG");
    return lang && *lang ? wxString(lang) : wxString("en");
}

// Loads the catalogue of the screenshot language (before the window is built).
inline void UseScreenshotLanguage() {
    const wxString lang = ScreenshotLanguage();
    wxLanguage language = wxLANGUAGE_ENGLISH;
    if (lang == "de") language = wxLANGUAGE_GERMAN;
    if (lang == "fr") language = wxLANGUAGE_FRENCH;
    if (language == wxLANGUAGE_ENGLISH) return;
    static wxLocale locale;
    locale.Init(language, wxLOCALE_LOAD_DEFAULT);
    wxLocale::AddCatalogLookupPathPrefix(".");
    locale.AddCatalog("Varimesh");
}

// Saves the main window as a PNG when screenshots were asked for.
inline void SaveScreenshotFor(const wxString& name) {
    const char* dir = std::getenv("VARIMESH_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    const wxString path =
        wxString(dir) + "/" + name + "_" + ScreenshotLanguage() + ".png";
    ASSERT_TRUE(SaveScreenshot(path)) << path;
    if (wxTopLevelWindows.IsEmpty()) return;
    const wxRect r = wxTopLevelWindows.GetFirst()->GetData()->GetScreenRect();
    const wxString crop = wxString::Format("convert \"%s\" -crop %dx%d+%d+%d +repage \"%s\"",
                                           path, r.width, r.height, r.x, r.y, path);
    EXPECT_EQ(wxExecute(crop, wxEXEC_SYNC), 0) << crop;
}

// The main window of a page test, opened once per test binary: the first
// refresh, which the Devices page starts by itself, costs seconds, so the
// tests of a binary share it and its LAN.
class MainWindowTest : public ::testing::Test {
protected:
    // Opens the main window, waits for the first refresh to end and shows the
    // page with this notebook index.
    static void OpenAfterFirstRefresh(int page) {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        UseScreenshotLanguage();
        Site().progressObserver = [](int value, const wxString& message) {
            progress_.emplace_back(value, message);
        };
        frame_ = OpenMainFrame();
        ASSERT_TRUE(WaitFor([] { return !Site().firstRefreshPending && Done(progress_); }, 120000));
        ShowPage(page);
    }

    static void TearDownTestSuite() {
        Site().progressObserver = nullptr;
        CloseMainFrame(frame_);
        frame_ = nullptr;
    }

    static void ShowPage(int index) {
        frame_->GetNotebook()->SetSelection(index);
        PumpEvents();
    }

    // Clicks the button and returns the progress the procedure showed.
    static ProgressLog ClickAndRecord(wxButton* button) {
        progress_.clear();
        Click(button);
        return progress_;
    }

    inline static MyFrame* frame_ = nullptr;
    inline static ProgressLog progress_;
};

// A main window test that looks at the Devices page's list and its rows'
// context menu.
class DeviceListPageTest : public MainWindowTest {
protected:
    static NBpageDevices* Page() { return frame_->GetDevicesPage(); }
    static DeviceListCtrl* List() { return Page()->GetDeviceList(); }

    // The row of the device with this serial, or -1.
    static long RowOf(std::int32_t serial) {
        for (long row = 0; row < List()->GetItemCount(); ++row) {
            if (List()->GetItemText(row, DeviceListCtrl::kColumnSerial) ==
                wxString::Format("%X", static_cast<unsigned>(serial)))
                return row;
        }
        return -1;
    }

    // Whether the row's menu offers "Give it an address in my network ...".
    static bool MenuOffers(std::int32_t serial) {
        std::unique_ptr<wxMenu> menu(Page()->CreateDeviceMenu(serial));
        return menu->IsEnabled(NBpageDevices::kMoveIntoMyNetworkId);
    }
};
