// File tree icons.
#include "images/tree_images.h"

#include "images/image_bundle.h"

#include "images/tree_file.xpm"
#include "images/tree_file_15.xpm"
#include "images/tree_file_20.xpm"
#include "images/tree_file_marked.xpm"
#include "images/tree_file_marked_15.xpm"
#include "images/tree_file_marked_20.xpm"
#include "images/tree_folder.xpm"
#include "images/tree_folder_15.xpm"
#include "images/tree_folder_20.xpm"
#include "images/tree_folder_marked.xpm"
#include "images/tree_folder_marked_15.xpm"
#include "images/tree_folder_marked_20.xpm"

#include <wx/image.h>

namespace {

constexpr int kIconSize = 16;

// The sheet is drawn at 32 x 32 and the folder at 16 x 14; both end up 16 x 16
// for the tree's image list.
wxBitmap ScaledIcon(const char* const* xpm) {
    wxImage image(xpm);
    if (image.GetWidth() > kIconSize || image.GetHeight() > kIconSize) {
        // Averaging over the mask colour would bleed it into the edges.
        image.InitAlpha();
        image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH);
        image.ConvertAlphaToMask();
    } else if (image.GetWidth() != kIconSize || image.GetHeight() != kIconSize) {
        // Pad rather than stretch, so the thin outlines stay one pixel wide.
        image.Resize(wxSize(kIconSize, kIconSize),
                     wxPoint((kIconSize - image.GetWidth()) / 2,
                             (kIconSize - image.GetHeight()) / 2));
    }
    return wxBitmap(image);
}

}  // namespace

wxBitmap TreeFileIcon() { return ScaledIcon(tree_file_xpm); }
wxBitmap TreeFolderIcon() { return ScaledIcon(tree_folder_xpm); }
wxBitmap TreeFileMarkedIcon() { return ScaledIcon(tree_file_marked_xpm); }
wxBitmap TreeFolderMarkedIcon() { return ScaledIcon(tree_folder_marked_xpm); }

namespace {

wxBitmapBundle IconBundle(const char* const* x1, const char* const* x15, const char* const* x2) {
    return ThreeScales(ScaledIcon(x1), wxBitmap(x15), wxBitmap(x2));
}

}  // namespace

wxVector<wxBitmapBundle> TreeIconBundles() {
    wxVector<wxBitmapBundle> icons;
    icons.push_back(IconBundle(tree_file_xpm, tree_file_15_xpm, tree_file_20_xpm));
    icons.push_back(IconBundle(tree_folder_xpm, tree_folder_15_xpm, tree_folder_20_xpm));
    icons.push_back(
        IconBundle(tree_file_marked_xpm, tree_file_marked_15_xpm, tree_file_marked_20_xpm));
    icons.push_back(IconBundle(tree_folder_marked_xpm, tree_folder_marked_15_xpm,
                               tree_folder_marked_20_xpm));
    return icons;
}
