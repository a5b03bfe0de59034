// Where the main window opens and what it keeps of its place: the default
// size of the old fixed window where the screen has room for it, the place
// and size of the last run when they are still on a connected screen, and the
// least size that still fits the small screens technicians carry.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// The least client size, in device-independent pixels: fits a 1366 x 768
// screen at 100 % and a 1920 x 1080 screen at 150 % (about 1280 x 690 usable)
// with the title bar, menu bar and task bar; the pages scroll below it.
const wxSize kMainWindowMinClientDip(640, 440);

// The work area of the screen that holds `point`, or of the first screen.
wxRect WorkAreaAt(const wxPoint& point);

// `rect` moved and shrunk into `area`, never below `minimum`.
wxRect ClampToArea(wxRect rect, const wxRect& area, const wxSize& minimum);

// Gives `window` the place and size of its last run when the settings hold
// them and they lie on a connected screen (kept inside its work area);
// otherwise `defaultSize` (the outer size in pixels), shrunk to the screen's
// work area. Maximises it when it was maximised. Returns whether it took the
// last run's place.
bool RestoreMainWindowPlacement(wxTopLevelWindow* window, const wxSize& defaultSize);

// Keeps the window's normal (not maximised) rectangle and whether it was
// maximised in the settings, for the next start. `normalRect` is the
// rectangle it had when it was last neither maximised nor minimised.
void SaveMainWindowPlacement(const wxTopLevelWindow* window, const wxRect& normalRect);
