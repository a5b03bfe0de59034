// The main window's place and size across runs.
#include "app/frame_placement.h"

#include "settings/settings.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace {

// How much of the title bar must be on a screen for a saved place to count:
// the user has to be able to grab the window and move it.
constexpr int kTitleBarProbeDip = 16;

}  // namespace

wxRect WorkAreaAt(const wxPoint& point) {
    int index = wxDisplay::GetFromPoint(point);
    if (index == wxNOT_FOUND) index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

wxRect ClampToArea(wxRect rect, const wxRect& area, const wxSize& minimum) {
    rect.width = std::max(std::min(rect.width, area.width), minimum.x);
    rect.height = std::max(std::min(rect.height, area.height), minimum.y);
    rect.x = std::max(std::min(rect.x, area.GetRight() + 1 - rect.width), area.x);
    rect.y = std::max(std::min(rect.y, area.GetBottom() + 1 - rect.height), area.y);
    return rect;
}

bool RestoreMainWindowPlacement(wxTopLevelWindow* window, const wxSize& defaultSize) {
    const wxSize minimum = window->GetMinSize();
    wxConfigBase* config = wxConfigBase::Get(false);
    const Settings::WindowPlacement saved =
        config != nullptr ? Settings::MainWindowPlacement(*config) : Settings::WindowPlacement();
    if (saved.valid) {
        // The top middle of the title bar, a little inside: on a screen that
        // has since been unplugged there is nothing to grab the window by.
        const wxPoint titleBar(saved.x + saved.width / 2,
                               saved.y + window->FromDIP(kTitleBarProbeDip) / 2);
        if (wxDisplay::GetFromPoint(titleBar) != wxNOT_FOUND) {
            const wxRect rect(saved.x, saved.y, saved.width, saved.height);
            window->SetSize(ClampToArea(rect, WorkAreaAt(titleBar), minimum));
            if (saved.maximized) window->Maximize(true);
            return true;
        }
    }
    // The old fixed size where the screen allows it, at the system's place.
    const wxRect area = WorkAreaAt(window->GetScreenPosition());
    window->SetSize(
        ClampToArea(wxRect(area.GetPosition(), defaultSize), area, minimum)
            .GetSize());
    return false;
}

void SaveMainWindowPlacement(const wxTopLevelWindow* window, const wxRect& normalRect) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (config == nullptr || normalRect.IsEmpty()) return;
    Settings::WindowPlacement placement;
    placement.valid = true;
    placement.x = normalRect.x;
    placement.y = normalRect.y;
    placement.width = normalRect.width;
    placement.height = normalRect.height;
    placement.maximized = window->IsMaximized();
    Settings::SetMainWindowPlacement(*config, placement);
}
