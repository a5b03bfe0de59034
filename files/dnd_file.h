// DnDFile: the drop target of a device file tree.
#pragma once

#include <wx/dnd.h>

class FTPTreeCtrl;

class DnDFile : public wxFileDropTarget {
public:
    explicit DnDFile(FTPTreeCtrl* owner) : owner_(owner) {}
    // Hands the dropped paths to the tree; the position does not matter, the
    // files go into the directory the tree shows.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& fileNames) override;

private:
    FTPTreeCtrl* owner_;  // not owned
};
