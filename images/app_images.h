// Artwork compiled into the program.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

wxIcon AppIcon();
wxBitmap BannerBitmap();
