// Drop target of the device file tree.
#include "files/dnd_file.h"

#include "files/ftp_tree_ctrl.h"

bool DnDFile::OnDropFiles(wxCoord, wxCoord, const wxArrayString& fileNames) {
    return owner_->DropFiles(fileNames);
}
