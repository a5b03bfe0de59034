// One image drawn at 1x, 1.5x and 2x: a window shows the one for its scale,
// sharp, instead of stretching the 1x one.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/vector.h>

inline wxBitmapBundle ThreeScales(const wxBitmap& x1, const wxBitmap& x15, const wxBitmap& x2) {
    wxVector<wxBitmap> bitmaps;
    bitmaps.push_back(x1);
    bitmaps.push_back(x15);
    bitmaps.push_back(x2);
    return wxBitmapBundle::FromBitmaps(bitmaps);
}

// The same from XPM data compiled into the program.
inline wxBitmapBundle ThreeScales(const char* const* x1, const char* const* x15,
                                  const char* const* x2) {
    return ThreeScales(wxBitmap(x1), wxBitmap(x15), wxBitmap(x2));
}
