// Artwork compiled into the program.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>

wxIcon AppIcon();
wxBitmap BannerBitmap();
// The banner at 1x, 1.5x and 2x: the window shows the one for its scale.
wxBitmapBundle BannerBundle();
